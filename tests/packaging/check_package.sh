#!/usr/bin/env bash
# The Debian package of the release build:
#   check_package.sh <source folder>
# runs scripts/package (the release build, its package, lintian with no error and no warning)
# into a temporary folder, then checks the package: its name, exactly the files
# packaging/package-files.txt lists, owned by root and readable by all, no maintainer script (a
# package with a postrm stays in dpkg's database after `apt remove` until it is purged), and the
# dependencies that no binary names beside those dpkg-shlibdeps read from the binaries.
# Skipped (status 77) where no release build is present: CI builds only the test build.
set -euo pipefail
source=$(realpath "$1")
if [[ ! -x "$source/build/release/src/kestrelle" ]]; then
  echo "skipped: no release build in $source/build/release (scripts/run or scripts/package makes one)"
  exit 77
fi
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$source/scripts/package" "$out"
debs=("$out"/kestrelle_*.deb)
((${#debs[@]} == 1)) || fail "scripts/package made ${#debs[@]} packages"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[[ "$(basename "$deb")" == "kestrelle_${version}_${arch}.deb" ]] || fail "unexpected name $(basename "$deb")"
[[ "$(dpkg-deb -f "$deb" Package)" == "kestrelle" ]] || fail "the package is not named kestrelle"

# The files: exactly the list, under /usr, root's, readable by all; the program and nothing else
# executable.
dpkg-deb -c "$deb" >"$out/contents"
awk '$1 !~ /^d/ {print $6}' "$out/contents" | sed 's|^\./usr/||' | sort >"$out/packaged"
grep -v -e '^#' -e '^$' "$source/packaging/package-files.txt" | sort >"$out/expected"
diff -u "$out/expected" "$out/packaged" || fail "the package's files differ from packaging/package-files.txt (- listed, + packaged)"
awk '$2 != "root/root" {print "not root'"'"'s: " $0}' "$out/contents" | grep . && fail "files not owned by root"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print} $1 ~ /^-/ && $1 != "-rw-r--r--" && $6 != "./usr/bin/kestrelle" {print}
     $6 == "./usr/bin/kestrelle" && $1 != "-rwxr-xr-x" {print}' "$out/contents" | grep . &&
  fail "files or folders with unexpected permissions"

# Nothing runs at installation or removal.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -x -e preinst -e postinst -e prerm -e postrm -e config -e triggers || true)
[[ -z "$scripts" ]] || fail "the package has maintainer scripts: $scripts"

# The dependencies: read from the binaries (Qt, Tesseract), and those loaded at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6network6 libtesseract5 libqt6multimedia6 libqt6sql6-sqlite \
  libqt6svg6 qt6-image-formats-plugins tesseract-ocr-eng at-spi2-core xdg-utils ca-certificates; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "the package does not depend on $needed: $depends"
done
echo "ok: $(basename "$deb"): $(wc -l <"$out/expected") files; depends on $depends"
