#!/bin/sh
# A packaged copy (executable in <prefix>/bin, data in <prefix>/share/hengjian/resources)
# must take its demonstration case and audit spec from its own share folder, not from the
# source tree it was built from. The copy's demonstration case is given another short
# name, so the package file name shows which case was loaded.
# Usage: packaged_layout.sh HENGJIAN RESOURCES WORKDIR
set -eu
exe=$1 resources=$2 work=$3
rm -rf "$work"
mkdir -p "$work/prefix/bin" "$work/prefix/share/hengjian/resources"
cp "$exe" "$work/prefix/bin/hengjian"
cp "$resources/audit_spec.json" "$work/prefix/share/hengjian/resources/"
sed 's/"short": "[^"]*"/"short": "打包副本"/' "$resources/case_demo.json" > "$work/prefix/share/hengjian/resources/case_demo.json"

status=0
"$work/prefix/bin/hengjian" --render --out "$work/out" > "$work/stdout" 2> "$work/stderr" || status=$?
if [ ! -f "$work/out/打包副本内审底稿包.xlsx" ]; then
  echo "packaged copy did not use its own demonstration case (status $status):"
  ls "$work/out" 2>/dev/null
  cat "$work/stderr"
  exit 1
fi

# Without its own demonstration case, the packaged copy fails and names the path it
# looked in (inside its share folder), never falling back to the source tree.
rm "$work/prefix/share/hengjian/resources/case_demo.json"
if "$work/prefix/bin/hengjian" --render --out "$work/out2" > "$work/stdout" 2> "$work/stderr"; then
  echo "packaged copy without a demonstration case succeeded"
  exit 1
fi
grep -q "$work/prefix/share/hengjian/build/public/case_demo.json" "$work/stderr" || { echo "unexpected message:"; cat "$work/stderr"; exit 1; }
echo ok
