#!/usr/bin/env bash
# The demo's certificate authority: a root and an issuing CA made with
# OpenSSL in a folder of the demo's own, never for real use.
#
#   test-ca.sh DIR init              make the two CAs in DIR (once; kept after)
#   test-ca.sh DIR issue REQ OUT     issue a certificate for the PKCS#10 text
#                                    in REQ (PEM or bare base64) and write to
#                                    OUT the bare base64 (one line) of a
#                                    PKCS#7 holding it with the chain
set -euo pipefail
dir=$1 cmd=$2
say() { printf '[test-ca] %s\n' "$*" >&2; }

init() {
  [ -f "$dir/issuing.pem" ] && return 0
  mkdir -p "$dir"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 \
    -subj "/C=CN/O=Vartok Demo/CN=Vartok Demo Root CA" -keyout "$dir/root.key" -out "$dir/root.pem" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
    -subj "/C=CN/O=Vartok Demo/CN=Vartok Demo Issuing CA" -keyout "$dir/issuing.key" -out "$dir/issuing.csr" 2>/dev/null
  printf 'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n' >"$dir/ca.ext"
  openssl x509 -req -in "$dir/issuing.csr" -CA "$dir/root.pem" -CAkey "$dir/root.key" -CAcreateserial \
    -days 1825 -extfile "$dir/ca.ext" -out "$dir/issuing.pem" 2>/dev/null
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\nextendedKeyUsage=clientAuth\n' >"$dir/user.ext"
  say "made the root and issuing CAs in $dir"
}

issue() {
  local req=$1 out=$2 pem="$dir/request.pem"
  if grep -q -- '-----BEGIN CERTIFICATE REQUEST-----' "$req"; then
    cp "$req" "$pem"
  else
    { echo '-----BEGIN CERTIFICATE REQUEST-----'; tr -d '\r\n ' <"$req" | fold -w 64; echo; \
      echo '-----END CERTIFICATE REQUEST-----'; } >"$pem"
  fi
  openssl req -in "$pem" -noout -verify 2>/dev/null || { say "the request's signature does not verify"; return 1; }
  openssl x509 -req -in "$pem" -CA "$dir/issuing.pem" -CAkey "$dir/issuing.key" -CAcreateserial \
    -days 365 -sha256 -extfile "$dir/user.ext" -out "$dir/user.pem" 2>/dev/null
  openssl crl2pkcs7 -nocrl -certfile "$dir/user.pem" -certfile "$dir/issuing.pem" -certfile "$dir/root.pem" \
    -outform DER | openssl base64 -A >"$out"
  say "issued: $(openssl x509 -in "$dir/user.pem" -noout -subject)"
}

case "$cmd" in
  init) init ;;
  issue) init; issue "$3" "$4" ;;
  *) echo "usage: test-ca.sh DIR init | issue REQ OUT" >&2; exit 2 ;;
esac
