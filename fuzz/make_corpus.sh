#!/usr/bin/env bash
# Makes the seed corpora in fuzz/corpus/ from real inputs: the project's own
# registration scripts and key-type file, requests, certificates and PKCS#7
# made with OpenSSL, software-key request texts and store records. Run once
# by a developer; the seeds are kept in the tree (libFuzzer adds its own
# finds in the build folder, never here).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
c="$root/fuzz/corpus"
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
mkdir -p "$c"/{reg_file_fuzz,registrar_script_fuzz,request_text_fuzz,pub_key_info_fuzz,pkcs7_picker_fuzz,base64_pem_fuzz,sign_value_fuzz,softkey_request_fuzz,softkey_records_fuzz,softkey_key_info_fuzz,origin_fuzz,utf8_fuzz,assuan_reply_fuzz,dn_text_fuzz,token_objects_fuzz,msi_config_fuzz,modcheck_records_fuzz}
u16() { iconv -f UTF-8 -t UTF-16LE; }

# .reg files: the example, as UTF-8 and as UTF-16LE with its byte-order mark.
cp "$root/examples/softkey-keytype.reg" "$c/reg_file_fuzz/softkey-keytype.reg"
{ printf '\xff\xfe'; u16 <"$root/examples/softkey-keytype.reg"; } >"$c/reg_file_fuzz/softkey-keytype-utf16.reg"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Old]\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n@="x"\r\n"d"=dword:0000001f\r\n"b"=hex:01,02,\\\r\n  03\r\n"m"=hex(7):61,00,00,00,00,00\r\n"gone"=-\r\n' \
  >"$c/reg_file_fuzz/value-kinds.reg"

# Registration scripts: the control's own.
cp "$root/src/host/vartok.rgs" "$root/src/host/appid.rgs" "$c/registrar_script_fuzz/"
printf "HKCU { NoRemove Software { ForceRemove 'A b' = s '%%MODULE%%' { val 'it''s' = s '100%%%%' } Delete Old } }\n" \
  >"$c/registrar_script_fuzz/flags.rgs"

# Requests (RSA-2048 and EC P-256), a chain and PKCS#7 made with OpenSSL.
openssl req -new -newkey rsa:2048 -nodes -subj "/C=CN/O=Example Bank/CN=Alice" -keyout "$w/rsa.key" -out "$w/rsa.csr" 2>/dev/null
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=Bob" -keyout "$w/ec.key" -out "$w/ec.csr" 2>/dev/null
openssl req -in "$w/rsa.csr" -outform DER -out "$w/rsa.der"
openssl req -in "$w/ec.csr" -outform DER -out "$w/ec.der"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 -subj "/CN=Demo Root" \
  -keyout "$w/root.key" -out "$w/root.pem" 2>/dev/null
openssl x509 -req -in "$w/ec.csr" -CA "$w/root.pem" -CAkey "$w/root.key" -CAcreateserial -days 365 -out "$w/user.pem" 2>/dev/null
openssl crl2pkcs7 -nocrl -certfile "$w/root.pem" -certfile "$w/user.pem" -outform DER -out "$c/pkcs7_picker_fuzz/chain.p7b"
openssl crl2pkcs7 -nocrl -certfile "$w/root.pem" -outform DER -out "$c/pkcs7_picker_fuzz/root-only.p7b"
openssl x509 -in "$w/user.pem" -outform DER -out "$c/pkcs7_picker_fuzz/user.cer"
bare() { sed '/-----/d' "$1"; }

# Request text: mode 0 (UTF-16 text), mode 1 (form byte, DER).
{ printf '\0'; { cat "$w/rsa.csr"; printf '||'; bare "$w/ec.csr"; } | u16; } >"$c/request_text_fuzz/pem-and-bare"
{ printf '\0'; { bare "$w/rsa.csr" | tr -d '\n'; printf '||||'; cat "$w/ec.csr"; } | u16; } >"$c/request_text_fuzz/one-line-and-pem"
{ printf '\1\1'; cat "$w/ec.der"; } >"$c/request_text_fuzz/ec-der-pem"
{ printf '\1\2'; cat "$w/rsa.der"; } >"$c/request_text_fuzz/rsa-der-crlf"
{ printf '\0'; { cat "$w/rsa.csr"; printf '||'; bare "$w/ec.csr"; printf '||'; cat "$w/ec.csr"; } | u16; } >"$c/pub_key_info_fuzz/three-requests"
{ printf '\1'; cat "$w/ec.der"; printf '\xff\xff'; cat "$w/rsa.der"; } >"$c/pub_key_info_fuzz/ec-rsa-der"

# Base64 and PEM texts.
cp "$w/rsa.csr" "$c/base64_pem_fuzz/request.pem"
bare "$w/user.pem" >"$c/base64_pem_fuzz/certificate.b64"
bare "$w/user.pem" | tr -d '\n' >"$c/base64_pem_fuzz/certificate-one-line.b64"

# Signature outputs: two EC records at the 68-byte stride, one RSA record.
rec() { printf '\x00\x40'; head -c 64 /dev/urandom; }
{ rec; printf '||'; rec; } >"$c/sign_value_fuzz/two-ec-records"
{ rec; } >"$c/sign_value_fuzz/one-ec-record"
{ printf '\x01\x00'; head -c 256 /dev/urandom; } >"$c/sign_value_fuzz/rsa-record"

# Software-key request texts.
printf 'C=CN;O=Example Bank;CN=Alice;KEY=EC256' >"$c/softkey_request_fuzz/ec"
printf ' cn = Li Wei ; OU=Retail;OU=Cards;E=li@example.com;format=base64;;' >"$c/softkey_request_fuzz/fields"
printf 'CN=\xe6\x9d\x8e\xe4\xb8\xba;KEY=RSA2048;FORMAT=PEM' >"$c/softkey_request_fuzz/utf8"

# Store records as the store writes them.
printf 'vartok-softkey-token 1\ncsp=Vartok Soft Key CSP\nid=00112233445566778899aabbccddeeff\npin.iterations=100000\npin.salt=0f0e0d0c0b0a09080706050403020100\npin.tries=5\npin.verifier=%s\n' \
  "$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')" >"$c/softkey_records_fuzz/token.txt"
printf 'vartok-softkey-token 1\ncsp=Vartok Soft Key CSP\nid=00112233445566778899aabbccddeeff\npin.kdf=scrypt\npin.salt=0f0e0d0c0b0a09080706050403020100\npin.scrypt.n=65536\npin.scrypt.p=1\npin.scrypt.r=8\npin.tries=5\npin.verifier=%s\n' \
  "$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')" >"$c/softkey_records_fuzz/token-scrypt.txt"
printf 'vartok-softkey-object 1\ncertificate=%s\nkind=EC256\nprivate=%s\npublic=%s\nseq=1\nsubject=CN=Bob\n' \
  "$(openssl x509 -in "$w/user.pem" -outform DER | base64 -w0)" "$(head -c 150 /dev/urandom | base64 -w0)" \
  "$(openssl pkey -in "$w/ec.key" -pubout -outform DER | base64 -w0)" >"$c/softkey_records_fuzz/object.obj"
printf 'vartok-softkey-commit 1\nremove=0123456789abcdef\nwrite=fedcba9876543210,00112233aabbccdd\n' >"$c/softkey_records_fuzz/commit.txt"
# Public-key infos as the control lays them out: an EC item (X, Y), an RSA
# item (modulus, exponent 65537), two joined, and an X that holds "||".
k="$c/softkey_key_info_fuzz"
ec() { printf '\x00\x20'; head -c 32 /dev/urandom; printf '\x00\x20'; head -c 32 /dev/urandom; }
rsa() { printf '\x01\x00\xc1'; head -c 255 /dev/urandom; printf '\x00\x03\x01\x00\x01'; }
ec >"$k/ec"
rsa >"$k/rsa"
{ rsa; printf '||'; ec; } >"$k/rsa-and-ec"
{ ec; printf '||'; ec; } >"$k/two-ec"
{ printf '\x00\x20||'; head -c 30 /dev/urandom; printf '\x00\x20'; head -c 32 /dev/urandom; } >"$k/bars-in-x"
# Origins and policy entries: an address, a NUL, an entry.
i=0
while IFS='|' read -r url entry; do
  i=$((i + 1))
  printf '%s\0%s' "$url" "$entry" >"$c/origin_fuzz/seed-$i"
done <<'ORIGINS'
https://bank.example/enrol/index.html?step=2#top|https://bank.example
HTTPS://Bank.EXAMPLE.:443/|https://*.bank.example
https://www.bank.example:8443/x|https://*.bank.example:8443
http://127.0.0.1:8080/|http://127.0.0.1:8080
http://[0:0:0:0:0:0:0:1]:81/|http://[::1]:81
https://[::ffff:192.0.2.1]/|https://[::ffff:c000:201]
https://bücher.example/|https://xn--bcher-kva.example
https://bank.example@evil.example/|http://localhost
blob:https://bank.example/1234|https://bank.example/
ORIGINS

# UTF-8 and UTF-16LE texts.
printf 'CN=\xe6\x9d\x8e\xe4\xb8\xba;O=Example Bank' >"$c/utf8_fuzz/chinese"
printf 'https://b\xc3\xbccher.example/\xf0\x9f\x94\x91' >"$c/utf8_fuzz/umlaut-emoji"
printf '\x48\x00\x69\x00\x3d\xd8\x11\xdd\x2d\x4e' >"$c/utf8_fuzz/utf16-surrogates"
# Assuan replies as pinentry sends them, one line each, and broken ones.
a="$c/assuan_reply_fuzz"
printf 'OK Pleased to meet you' >"$a/greeting"
printf 'D 1234\nOK' >"$a/pin"
printf 'D 0123456789abcdef%%200123456789\nOK' >"$a/long-pin"
printf 'D %%25%%0A%%0d%%00x\nOK' >"$a/escapes"
printf 'D 12%%g1' >"$a/bad-escape"
printf 'D 12%%4' >"$a/cut-escape"
printf 'ERR 83886179 Operation cancelled <Pinentry>' >"$a/cancel"
printf 'ERR 99x' >"$a/bad-code"
printf 'ERR 4294967296 too big' >"$a/code-overflow"
printf 'S PASSWORD_FROM_CACHE\n# a comment\nINQUIRE QUALITY\nD a\nD b%%20c\nOK' >"$a/session"
printf 'D \nOKAY\nERR\nDX' >"$a/edges"

# DN texts as pages pass them: both forms, escapes, a multi-valued RDN, UTF-8, an OID.
d="$c/dn_text_fuzz"
printf '/C=CN/O=Example Bank/CN=Alice' >"$d/slashed"
printf 'CN=Alice,O=Example Bank,C=CN' >"$d/comma"
printf 'CN=A\\,B\\7C\\2c\\ ,OU=x\\+y;O=Bank' >"$d/escapes"
printf 'CN=Alice+UID=7,E=a@b.example,DC=example' >"$d/multi-valued"
printf 'cn=\xe6\x9d\x8e\xe4\xb8\xba, o = Bank ,2.5.4.11=Cards' >"$d/utf8-oid"
# Token objects: the target reads its input as objects and their attributes
# (often choosing well-formed values of its own), so random bytes start it.
for i in 1 2 3; do head -c 400 /dev/urandom >"$c/token_objects_fuzz/random-$i"; done

echo "seeds made in $c"

# The Windows package's properties: the first byte picks the property, then
# its value as UTF-16LE.
{ printf '\0'; printf 'https://bank.example;https://*.bank.example:8443' | u16; } >"$c/msi_config_fuzz/origins"
{ printf '\1'; printf 'ask' | u16; } >"$c/msi_config_fuzz/consent"
{ printf '\2'; printf 'C:\\Program Files\\Vendor\\keytype.reg' | u16; } >"$c/msi_config_fuzz/regpath"
{ printf '\3'; printf 'C:\\a b\\"q"\\' | u16; } >"$c/msi_config_fuzz/argument"
{ printf '\4'; printf 'force\t\tpreinstall\tforce\tabcdefghijklmnopabcdefghijklmnop\thttps://x.example/updates.xml\thttps://x.example/v.xpi' | u16; } \
  >"$c/msi_config_fuzz/browsers"

# vartok-modcheck's records: a result line, and module texts (NUL-separated)
# with tabs, newlines and bytes outside ASCII.
printf 'R\tguard\tVT_Sign\tfail\twrote at offset 9' >"$c/modcheck_records_fuzz/record"
printf 'H\0serial\0\x80\x01\tA\nB\0dn\0CN=Alice, O=\xe4\xb8\xad' >"$c/modcheck_records_fuzz/texts"
