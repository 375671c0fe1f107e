# Shared by scripts/run and scripts/test (sourced): the compiler cache settings and a guard
# against a stale moc step. When files were added or removed since the last build, CMake's
# automatic moc can miss the new classes in an existing build folder, so its generated folders
# are dropped and rebuilt.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$PWD"
# Debug information names the build folder; leaving it out of the hash lets checkouts in other
# folders share the cache.
export CCACHE_NOHASHDIR=1

refresh_moc_if_files_changed() {
  local build_dir=$1
  [[ -d "$build_dir" ]] || return 0
  local stamp="$build_dir/.source-list"
  local now
  now=$(find src tests -type f \( -name '*.h' -o -name '*.cpp' \) | sort | sha256sum)
  if [[ -f "$stamp" && "$(cat "$stamp")" != "$now" ]]; then
    find "$build_dir" -maxdepth 4 -type d -name '*_autogen' -prune -exec rm -rf {} +
  fi
  echo "$now" >"$stamp"
}
