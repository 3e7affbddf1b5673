#!/usr/bin/env bash
# What the Windows package holds, read without installing it (msiinfo):
#   msi_contents_test.sh PACKAGE.msi VERSION
# Each case is a table and an extended regular expression one of its rows
# (tab-separated columns) must match; a failing case is printed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/msi-version.sh"
pkg=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") version=$2
product_version=$(msi_product_version "$version") || exit 1
t=$(printf '\t')
failed=0 passed=0
dump=$(mktemp -d)
trap 'rm -rf "$dump"' EXIT
# In the dump folder: a table of streams (Binary) is exported as files beside it.
for table in $(msiinfo tables "$pkg"); do (cd "$dump" && msiinfo export "$pkg" "$table" 2>/dev/null | tr -d '\r' >"$dump/$table"); done

# TABLE | ROW PATTERN | what it proves
cases=$(cat <<EOF
Property|^ProductVersion${t}${product_version//./\\.}\$|ProductVersion is the project version's three-field form
Property|^VARTOKVERSION${t}${version//./\\.}\$|the four-field project version is kept
Property|^ALLUSERS${t}1\$|per-machine
Property|^SecureCustomProperties${t}.*ALLOWEDORIGINS;CONSENT;KEYTYPES;KEYTYPES64;PURGECONFIG;CHROMEEXTENSION;CHROMIUMEXTENSION;EDGEEXTENSION;FIREFOXEXTENSION;EXTENSIONID;EXTENSIONUPDATEURL;FIREFOXXPIURL|command-line properties reach the elevated install
Directory|^INSTALLDIR${t}ProgramFilesFolder${t}Vartok\$|x86 folder in Program Files (x86)
Directory|^INSTALLDIR64${t}ProgramFiles64Folder${t}Vartok\$|x64 folder in Program Files
File|^Vartok32${t}CompVartok32${t}Vartok\.dll${t}|x86 control
File|^Vartok64${t}CompVartok64${t}Vartok\.dll${t}|x64 control
File|^SoftKey32${t}CompSoftKey32${t}VtSoftKey\.dll${t}|x86 software key module
File|^SoftKey64${t}CompSoftKey64${t}VtSoftKey\.dll${t}|x64 software key module
File|^SoftKeyAdmin32${t}CompSoftKeyAdmin32${t}softkey-admin\.exe${t}|software key's administration tool
File|^Readme${t}CompDoc${t}README\.md${t}|documentation
File|^PolicyAdmx${t}CompPolicy${t}vartok\.admx${t}|Group Policy template
File|^PolicyAdml${t}CompPolicyLang${t}vartok\.adml${t}|its English resources
Directory|^POLICYDIR${t}DOCDIR${t}policy\$|templates under doc\\policy
Directory|^POLICYLANGDIR${t}POLICYDIR${t}en-US\$|resources under doc\\policy\\en-US
File|^AdminDoc${t}CompDoc${t}admin\.md${t}|administrators' documentation
File|^PagesDoc${t}CompDoc${t}pages\.md${t}|page authors' documentation
File|^VendorsDoc${t}CompDoc${t}vendors\.md${t}|key vendors' documentation
File|^P11Key32${t}CompP11Key32${t}VtP11Key\.dll${t}|x86 PKCS#11 key module
File|^P11Key64${t}CompP11Key64${t}VtP11Key\.dll${t}|x64 PKCS#11 key module
File|^P11KeyReadme${t}CompDoc${t}p11key\.md${t}|PKCS#11 key documentation
File|^SampleP11KeyTypes${t}CompDoc${t}p11key-keytype\.reg${t}|sample PKCS#11 key type
File|^VartokHost${t}CompHost${t}vartok-host\.exe${t}|the browsers' native messaging host
Component|^CompHost${t}[^$t]*${t}INSTALLDIR${t}0${t}|the host: x86, in the x86 folder
Component|^CompP11Key64${t}[^$t]*${t}INSTALLDIR64${t}256${t}|x64 PKCS#11 key: 64-bit component
File|^SampleKeyTypes${t}CompDoc${t}softkey-keytype\.reg${t}|sample key-type configuration
Component|^CompVartok32${t}[^$t]*${t}INSTALLDIR${t}0${t}|x86 control: 32-bit component
Component|^CompVartok64${t}[^$t]*${t}INSTALLDIR64${t}256${t}|x64 control: 64-bit component
Feature|^Control${t}${t}[^$t]*${t}[^$t]*${t}[0-9]+${t}1${t}${t}16\$|control feature always installed
Feature|^SoftKey${t}${t}[^$t]*${t}[^$t]*${t}[0-9]+${t}1${t}${t}0\$|software key optional, on by default
Feature|^P11Key${t}${t}[^$t]*${t}[^$t]*${t}[0-9]+${t}1${t}${t}0\$|PKCS#11 key optional, on by default
Feature|^BrowserHost${t}${t}[^$t]*${t}[^$t]*${t}[0-9]+${t}1${t}${t}0\$|browser host optional, on by default
FeatureComponents|^P11Key${t}CompP11Key32\$|x86 PKCS#11 key in its feature
FeatureComponents|^P11Key${t}CompP11Key64\$|x64 PKCS#11 key in its feature
FeatureComponents|^BrowserHost${t}CompHost\$|the host in its feature
FeatureComponents|^Control${t}CompVartok32\$|x86 control in the control feature
FeatureComponents|^Control${t}CompVartok64\$|x64 control in the control feature
FeatureComponents|^SoftKey${t}CompSoftKey32\$|x86 module in the software key feature
FeatureComponents|^SoftKey${t}CompSoftKey64\$|x64 module in the software key feature
Directory|^KITDIR${t}INSTALLDIR${t}VendorKit\$|the vendor kit's folder beside the x86 control
Directory|^KITDIR64${t}INSTALLDIR64${t}VendorKit\$|the x64 kit folder beside the x64 control
File|^ModCheck32${t}CompKitTool32${t}vartok-modcheck\.exe${t}|x86 module check
File|^ModCheck64${t}CompKitTool64${t}vartok-modcheck\.exe${t}|x64 module check
File|^ModCheckSchema${t}CompKitTool32${t}[^$t]*modcheck-report\.schema\.json${t}|the module check's report schema
File|^KeyModuleHeader${t}CompKitHeader${t}[^$t]*key_module\.h${t}|the module contract's header
File|^SampleModule${t}CompKitSample${t}[^$t]*sample_module\.c${t}|the sample module
Component|^CompKitTool64${t}[^$t]*${t}KITDIR64${t}256${t}|x64 module check: 64-bit component
Feature|^VendorKit${t}${t}[^$t]*${t}[^$t]*${t}[0-9]+${t}1${t}${t}0\$|vendor kit optional, on by default
FeatureComponents|^VendorKit${t}CompKitTool32\$|x86 module check in the kit's feature
FeatureComponents|^VendorKit${t}CompKitTool64\$|x64 module check in the kit's feature
FeatureComponents|^VendorKit${t}CompKitHeader\$|the header in the kit's feature
FeatureComponents|^VendorKit${t}CompKitSample\$|the sample in the kit's feature
CustomAction|^SetRegsvr32${t}[0-9]+${t}VT_REGSVR32${t}\[SystemFolder\]regsvr32\.exe|32-bit regsvr32 (SysWOW64)
CustomAction|^SetRegsvr64${t}[0-9]+${t}VT_REGSVR64${t}\[System64Folder\]regsvr32\.exe|64-bit regsvr32 (System32)
CustomAction|^Register32${t}3122${t}VT_REGSVR32${t}/s "\[#Vartok32\]"|x86 control registered by its own regsvr32, deferred, checked
CustomAction|^Register64${t}3122${t}VT_REGSVR64${t}/s "\[#Vartok64\]"|x64 control registered by its own regsvr32, deferred, checked
CustomAction|^Register32Rollback${t}3442${t}VT_REGSVR32${t}/s /u "\[#Vartok32\]"|x86 registration undone on rollback
CustomAction|^Register64Rollback${t}3442${t}VT_REGSVR64${t}/s /u "\[#Vartok64\]"|x64 registration undone on rollback
CustomAction|^Unregister32${t}3186${t}VT_REGSVR32${t}/s /u "\[#Vartok32\]"|x86 control unregistered
CustomAction|^Unregister64${t}3186${t}VT_REGSVR64${t}/s /u "\[#Vartok64\]"|x64 control unregistered
CustomAction|^HostInstall${t}3090${t}VartokHost${t}install --system|the installed host writes its manifests and keys, deferred, checked
CustomAction|^HostInstallRollback${t}3410${t}VartokHost${t}uninstall --system|the host's manifests and keys undone on rollback
CustomAction|^HostUninstall${t}3154${t}VartokHost${t}uninstall --system|the host removes its manifests and keys, failure ignored
Binary|^ConfigAction${t}|the configuration actions' DLL
CustomAction|^CheckConfig${t}2049${t}ConfigAction${t}VtCheckConfig${t}|every configuration property checked before anything is done, checked
CustomAction|^SetWriteOrigins${t}2099${t}WriteOrigins${t}\[ALLOWEDORIGINS\]${t}|the policy action gets ALLOWEDORIGINS as its data, unchanged
CustomAction|^WriteOrigins${t}3073${t}ConfigAction${t}VtWriteOrigins${t}|policy written by the DLL, deferred, elevated, checked
CustomAction|^SetWriteConsent${t}2099${t}WriteConsent${t}\[CONSENT\]${t}|the consent action gets CONSENT as its data
CustomAction|^WriteConsent${t}3073${t}ConfigAction${t}VtWriteConsent${t}|ConsentMode written by the DLL, deferred, elevated, checked
CustomAction|^SetKeyTypes32${t}2099${t}KeyTypes32${t}\[KEYTYPES\]${t}|the key-type action gets KEYTYPES as its data
CustomAction|^KeyTypes32${t}3073${t}ConfigAction${t}VtImportKeyTypes32${t}|key types into the 32-bit view
CustomAction|^SetKeyTypes64${t}2099${t}KeyTypes64${t}\[KEYTYPES64\]${t}|the key-type action gets KEYTYPES64 as its data
CustomAction|^KeyTypes64${t}3073${t}ConfigAction${t}VtImportKeyTypes64${t}|key types into the 64-bit view
InstallExecuteSequence|^Register32${t}\\\$CompVartok32>2${t}|registers only when the component is installed
InstallExecuteSequence|^Unregister32${t}\\\$CompVartok32=2${t}|unregisters only when the component is removed
InstallExecuteSequence|^Unregister64${t}\\\$CompVartok64=2${t}|x64: unregisters only when the component is removed
InstallExecuteSequence|^HostInstall${t}\\\$CompHost>2${t}|host keys written only when the host is installed
InstallExecuteSequence|^HostInstallRollback${t}\\\$CompHost>2${t}|host rollback scheduled with its install
InstallExecuteSequence|^HostUninstall${t}\\\$CompHost=2${t}|host keys removed only when the host is removed
RemoveFile|^RemoveHostManifests${t}CompHost${t}com\.orvane\.vartok\.\*\.json${t}INSTALLDIR${t}2\$|manifests of either scope go with the host
InstallExecuteSequence|^WriteOrigins${t}ALLOWEDORIGINS AND NOT \(REMOVE~="ALL"\)${t}|policy untouched unless given
InstallExecuteSequence|^WriteConsent${t}CONSENT AND NOT \(REMOVE~="ALL"\)${t}|ConsentMode untouched unless given
CustomAction|^WriteBrowserPolicies${t}3073${t}ConfigAction${t}VtWriteBrowserPolicies${t}|browser policies written by the DLL, deferred, elevated, checked
CustomAction|^RemoveBrowserPolicies${t}3137${t}ConfigAction${t}VtRemoveBrowserPolicies${t}|what was written for the browsers removed on uninstall
InstallExecuteSequence|^RemoveBrowserPolicies${t}REMOVE~="ALL" AND NOT UPGRADINGPRODUCTCODE${t}|browser policies removed only on uninstall, not on upgrade
Property|^EXTENSIONID${t}[a-p]{32}\$|the browser policies name the build's extension ID by default
InstallExecuteSequence|^CheckConfig${t}NOT \(REMOVE~="ALL"\)${t}|checked on every install and change
InstallExecuteSequence|^Purge32${t}REMOVE~="ALL" AND PURGECONFIG AND NOT UPGRADINGPRODUCTCODE${t}|configuration removed only when asked, never on upgrade
Upgrade|^\{B5092580-22CE-4EBF-9C9A-1955C8E931ED\}${t}${t}${product_version//./\\.}${t}${t}1${t}${t}WIX_UPGRADE_DETECTED\$|older versions upgraded
Upgrade|^\{B5092580-22CE-4EBF-9C9A-1955C8E931ED\}${t}${product_version//./\\.}${t}${t}${t}2${t}${t}WIX_DOWNGRADE_DETECTED\$|newer versions detected
LaunchCondition|^NOT WIX_DOWNGRADE_DETECTED${t}A newer version of Vartok is already installed\.|downgrade refused with a message
EOF
)
while IFS='|' read -r table pattern what; do
  if [ -f "$dump/$table" ] && tail -n +4 "$dump/$table" | grep -Eq -- "$pattern"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)); echo "FAIL [$table] $what: no row matches /$pattern/"
  fi
done <<<"$cases"

# The order that matters: the old product leaves before anything is
# installed, the controls are unregistered before their files go and
# registered after they are in place; the configuration is written before
# the registration (a bad key-type file stops the install before it).
seq_of() { awk -F'\t' -v a="$1" '$1 == a { print $3 }' "$dump/InstallExecuteSequence"; }
order=(CheckConfig SetWriteOrigins InstallValidate RemoveExistingProducts InstallInitialize Unregister32 Unregister64
       HostUninstall RemoveFiles InstallFiles KeyTypes32 KeyTypes64 WriteOrigins WriteConsent
       Register32Rollback Register32 Register64Rollback Register64 HostInstallRollback HostInstall InstallFinalize)
prev=0 prev_name=start
for a in "${order[@]}"; do
  s=$(seq_of "$a")
  if [ -n "$s" ] && [ "$s" -gt "$prev" ]; then passed=$((passed + 1))
  else failed=$((failed + 1)); echo "FAIL [InstallExecuteSequence] $a (${s:-missing}) must come after $prev_name ($prev)"; fi
  prev=${s:-$prev} prev_name=$a
done

# No action's command is made by pasting in a property an administrator
# gives: only the set-property actions (base type 51) name them, as data.
pasted=$(awk -F'\t' 'NR > 3 && $2 % 64 != 51 && $4 ~ /\[(ALLOWEDORIGINS|CONSENT|KEYTYPES|KEYTYPES64|[A-Z]+EXTENSION|EXTENSION[A-Z]+|FIREFOXXPIURL)\]/ { print $1 }' "$dump/CustomAction")
if [ -z "$pasted" ]; then passed=$((passed + 1))
else failed=$((failed + 1)); echo "FAIL [CustomAction] a command pastes a configuration property: $pasted"; fi

# Every component in the 64-bit folder is 64-bit, every other one is not.
while IFS=$t read -r comp _ dir attr _; do
  case $dir in INSTALLDIR64|KITDIR64) want=256 ;; *) want=0 ;; esac
  if [ $((attr & 256)) -eq $want ]; then passed=$((passed + 1))
  else failed=$((failed + 1)); echo "FAIL [Component] $comp in $dir has attributes $attr"; fi
done < <(tail -n +4 "$dump/Component")

# The host in the package is x86: it writes the browsers' keys in the 32-bit
# view (which every browser reads) and loads the x86 modules.
extract=$dump/extract
mkdir -p "$extract" && (cd "$extract" && msiextract "$pkg" >/dev/null 2>&1)
host=$(find "$extract" -name vartok-host.exe | head -1)
if [ -n "$host" ] && x86_64-w64-mingw32-objdump -f "$host" 2>/dev/null | grep -q 'file format pei-i386'; then passed=$((passed + 1))
else failed=$((failed + 1)); echo "FAIL [files] vartok-host.exe is not an x86 program: $(x86_64-w64-mingw32-objdump -f "$host" 2>&1 | grep format)"; fi

# The summary names the four-field version.
if msiinfo suminfo "$pkg" | grep -Eq "^Comments: Vartok ${version//./\\.}\$"; then passed=$((passed + 1))
else failed=$((failed + 1)); echo "FAIL [suminfo] comments: $(msiinfo suminfo "$pkg" | grep Comments)"; fi

# An x64 package (the only kind that may write Program Files and the 64-bit view).
if msiinfo suminfo "$pkg" | grep -Eq '^Template: x64;'; then passed=$((passed + 1))
else failed=$((failed + 1)); echo "FAIL [suminfo] not an x64 package: $(msiinfo suminfo "$pkg" | grep Template)"; fi

echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
