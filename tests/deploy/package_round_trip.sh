#!/usr/bin/env bash
# The Debian package in a real dpkg round trip, into a scratch root so that
# the machine is left as it was found: install, a publisher's course,
# reinstall, upgrade, remove, install, purge; and two `cmake --install`s
# over a publisher's course. The publisher's folder must come out of each
# step byte for byte as it went in.
# Usage: package_round_trip.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
skip() {
    echo "SKIPPED: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "dpkg installs as root only (files owned by root)"
for tool in dpkg dpkg-deb dpkg-shlibdeps cpack sha256sum; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (package dpkg-dev, cmake)"
done

scratch=$(mktemp -d /tmp/cemenu-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The package, built as the package preset builds it (under /usr), in a
# folder of the build tree kept between runs.
package_build="$build_dir/package-round-trip"
cmake -S "$source_dir" -B "$package_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX=/usr -DCEMENU_TESTS=OFF -DCEMENU_BENCH=OFF \
    -DCEMENU_STATIC_TINFO=OFF >"$scratch/configure.log" || fail "configure: $(cat "$scratch/configure.log")"
cmake --build "$package_build" -j2 >"$scratch/build.log" 2>&1 || fail "build: $(tail -20 "$scratch/build.log")"
(cd "$package_build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || fail "cpack: $(tail -20 "$scratch/cpack.log")"
deb=$(ls "$package_build"/cemenu_*.deb | head -1)
[ -f "$deb" ] || fail "no package made"

# Nothing of the package may be in the publisher's folder, nor under
# /usr/local at all (Debian's policy).
if dpkg-deb -c "$deb" | grep -q '\./usr/local'; then fail "the package has files under /usr/local"; fi

# The same package one version up, for the upgrade.
mkdir "$scratch/unpacked"
dpkg-deb -R "$deb" "$scratch/unpacked"
version=$(dpkg-deb -f "$deb" Version)
sed -i "s/^Version: .*/Version: ${version}+1/" "$scratch/unpacked/DEBIAN/control"
dpkg-deb -b --root-owner-group "$scratch/unpacked" "$scratch/upgrade.deb" >/dev/null

root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_in_root() {
    # Only the package is installed there, not what it depends on.
    dpkg --root="$root" --force-depends --log=/dev/null "$@" >>"$scratch/dpkg.log" 2>&1 ||
        fail "dpkg $*: $(tail -5 "$scratch/dpkg.log")"
}

publisher="$root/usr/local/share/cemenu/course"
fingerprint() {
    (cd "$publisher" && find . -printf '%p %M %s\n' | sort && find . -type f -print0 | sort -z |
        xargs -0 sha256sum)
}
expect_publisher_intact() {
    [ "$(fingerprint)" = "$before" ] || fail "after $1 the publisher's course changed:
$(diff <(echo "$before") <(fingerprint))"
    echo "ok: the publisher's course is intact after $1"
}

dpkg_in_root -i "$deb"
[ -x "$root/usr/bin/cemenu" ] || fail "install: no program"
[ -f "$root/usr/share/cemenu/sample/TESTS.DOC" ] || fail "install: no sample course"
sample_tests=$(sha256sum <"$root/usr/share/cemenu/sample/TESTS.DOC")

# The publisher's course, as the README says to install it.
mkdir -p "$publisher"
printf 'THE PUBLISHER\x27S TESTS\r\n\x1a' >"$publisher/TESTS.DOC"
printf 'Our instructions\r\n' >"$publisher/INSTRUCT.DOC"
printf 'Kept\r\n' >"$publisher/NOTES.TXT"
chmod 0640 "$publisher/NOTES.TXT"
before=$(fingerprint)

dpkg_in_root -i "$deb"
expect_publisher_intact "a reinstall"
dpkg --root="$root" --verify cemenu >"$scratch/verify.log" 2>&1 || fail "dpkg --verify: $(cat "$scratch/verify.log")"
[ ! -s "$scratch/verify.log" ] || fail "dpkg --verify: $(cat "$scratch/verify.log")"
echo "ok: dpkg --verify finds the package's files as it put them"

dpkg_in_root -i "$scratch/upgrade.deb"
expect_publisher_intact "an upgrade"
[ "$(dpkg-query --root="$root" -W -f='${Version}' cemenu)" = "${version}+1" ] || fail "upgrade: wrong version"

dpkg_in_root -r cemenu
expect_publisher_intact "a removal"
[ ! -e "$root/usr/bin/cemenu" ] || fail "remove: the program is still there"
[ ! -e "$root/usr/share/cemenu/sample" ] || fail "remove: the sample is still there"

dpkg_in_root -i "$deb"
expect_publisher_intact "an install after the removal"
[ "$(sha256sum <"$root/usr/share/cemenu/sample/TESTS.DOC")" = "$sample_tests" ] || fail "the sample changed"

dpkg_in_root -P cemenu
expect_publisher_intact "a purge"

# cmake --install twice into a staging folder, under the prefix the build
# was configured for: the sample is written, the publisher's folder not.
stage="$scratch/stage"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build_dir/CMakeCache.txt")
publisher_dir=$("$build_dir/cemenu" --help | sed -n 's/^  2\. \(.*\) (the publisher.*/\1/p')
sample_dir=$("$build_dir/cemenu" --help | sed -n 's/^  3\. \(.*\) (the sample course)$/\1/p')
[ -n "$publisher_dir" ] && [ -n "$sample_dir" ] || fail "--help does not name the two folders"
case "$sample_dir" in "$prefix"/*) ;; *) fail "the sample $sample_dir is not under $prefix" ;; esac
publisher="$stage$publisher_dir"
mkdir -p "$publisher"
printf 'Ours\r\n' >"$publisher/TESTS.DOC"
before=$(fingerprint)
for round in first second; do
    DESTDIR="$stage" cmake --install "$build_dir" >"$scratch/install.log" 2>&1 ||
        fail "cmake --install: $(tail -5 "$scratch/install.log")"
    expect_publisher_intact "the $round cmake --install"
done
[ -f "$stage$sample_dir/TESTS.DOC" ] || fail "cmake --install put no sample in $sample_dir"
if grep -q "^$publisher_dir" "$build_dir/install_manifest.txt"; then
    fail "cmake --install wrote into $publisher_dir"
fi
echo "ok: the package and cmake --install leave the publisher's folder alone"
