#!/usr/bin/env bash
# The program as a user's machine gets it, from this build's own install tree:
#   check_install_tree.sh <build folder> <package-files.txt> <fake-shop-server>
# 1. `cmake --install` into a temporary folder holds exactly the files the package lists (the
#    test build's shared libraries besides);
# 2. the desktop entry passes desktop-file-validate, the metadata `appstreamcli validate` (offline,
#    strict), and the names they give each other, the icons and the program all exist;
# 3. the installed program, started as the desktop entry's Exec line says, answers --version with
#    the version the metadata's release names, and starts offscreen to its sign-in page against
#    the fake shop, whose server then sees the program's update check.
set -euo pipefail
build=$(realpath "$1")
list=$(realpath "$2")
server=$(realpath "$3")
id=app.kestrelle.Kestrelle

scale=${SHOP_TEST_TIME_SCALE:-1}
[[ "$scale" =~ ^[1-9][0-9]*$ ]] || scale=1
ceiling=$((60 * scale))

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits until the command succeeds, up to the ceiling.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + ceiling))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what did not happen within ${ceiling} s"
    sleep 0.2
  done
}

prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}

# 1. The files.
grep -v -e '^#' -e '^$' "$list" | sort >"$work/expected"
(cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$work/installed"
missing=$(comm -23 "$work/expected" "$work/installed")
# The test build links the program's two libraries as shared libraries (the package's program
# has them linked in).
extra=$(comm -13 "$work/expected" "$work/installed" | grep -v -x -e lib/libshop_data.so -e lib/libshop_ui.so || true)
[[ -z "$missing" ]] || fail "the package lists files the install tree lacks:"$'\n'"$missing"
[[ -z "$extra" ]] || fail "the install tree holds files the package does not list (packaging/package-files.txt):"$'\n'"$extra"
echo "ok: the install tree holds the $(wc -l <"$work/expected") files of the package"

# 2. The desktop entry, the metadata and the names between them.
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli refused $metainfo"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ "$(entry Icon)" == "$id" ]] || fail "the desktop entry's icon is '$(entry Icon)', not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
for icon in "$prefix"/share/icons/hicolor/*/apps/"$id".png; do
  folder=$(basename "$(dirname "$(dirname "$icon")")")
  [[ "$(png_size "$icon")" == "$folder" ]] || fail "$icon is $(png_size "$icon"), in the folder for $folder"
done
# The screenshot the metadata points at is published from packaging/screenshots/: the size the
# metadata gives is the picture's.
screenshot=$(dirname "$list")/screenshots/dashboard.png
stated=$(sed -n 's/.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\1x\2/p' "$metainfo")
[[ "$(png_size "$screenshot")" == "$stated" ]] ||
  fail "the metadata gives the screenshot as $stated, $screenshot is $(png_size "$screenshot")"
echo "ok: desktop entry, metadata and icons"

# 3. The installed program, started as its desktop entry says (Exec=kestrelle, found on PATH).
exec_line=$(entry Exec)
[[ "$exec_line" == "kestrelle" ]] || fail "unexpected Exec line '$exec_line'"
[[ "$(entry TryExec)" == "kestrelle" ]] || fail "unexpected TryExec line '$(entry TryExec)'"
home=$work/home
mkdir -p "$home"
run_installed() {
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$prefix/bin:$PATH" HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$@"
}
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo")
version_text=$(run_installed "$exec_line" --version) || fail "kestrelle --version ended with status $?"
[[ "$version_text" =~ ^Kestrelle\ $release\ \(build\ [0-9]+\)$ ]] ||
  fail "kestrelle --version printed '$version_text', the metadata's release is $release"
echo "ok: $version_text"

"$server" --port 0 --seed demo >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
pids+=($server_pid)
server_url() { sed -n 's/^Fake shop server: //p' "$work/server.out"; }
listening() { [[ -n "$(server_url)" ]] || ! kill -0 "$server_pid" 2>/dev/null; }
wait_for "the fake shop server's start" listening
url=$(server_url)
[[ -n "$url" ]] || fail "the fake shop server did not start: $(cat "$work/server.log")"

run_installed env QT_QPA_PLATFORM=offscreen SHOP_API_BASE_URL="$url" \
  SHOP_GOOGLE_AUTH_ORIGIN="${url%/api}" QT_LOGGING_RULES="kestrelle.startup.debug=true" \
  "$exec_line" >"$work/program.out" 2>"$work/program.log" &
program=$!
pids+=($program)
running() { kill -0 "$program" 2>/dev/null; }
shown() { grep -q "kestrelle.startup: first page shown: LoginScreen" "$work/program.log" || ! running; }
wait_for "the sign-in page" shown
running || {
  cat "$work/program.log" >&2
  fail "the installed program ended before its sign-in page showed"
}
# Three seconds after start the program asks the shop server for a newer version.
asked() { grep -q "^GET /api/app-version" "$work/server.log" || ! running; }
wait_for "the update check's request" asked
running || {
  cat "$work/program.log" >&2
  fail "the installed program ended before it asked the shop server"
}
echo "ok: the installed program came up on its sign-in page against the fake shop at $url"
