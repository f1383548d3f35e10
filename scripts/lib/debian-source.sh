# Sourced by the dependency scripts; expects $deps (the folder that holds src/).
#
# fetch PACKAGE=VERSION unpacks the Debian source package (with Debian's patches applied) into
# $deps/src/<name> and prints that folder; an unpacked copy of the same version is reused.
fetch() {
  local pkgver=$1 name=${1%%=*}
  local dir=$deps/src/$name
  if [[ -f $dir/.unpacked && "$(cat "$dir/.unpacked")" == "$pkgver" ]]; then
    echo "$dir"
    return
  fi
  rm -rf "$dir" "$deps/src/dl-$name"
  mkdir -p "$deps/src/dl-$name"
  (cd "$deps/src/dl-$name" && apt-get source -q --download-only "$pkgver" >&2)
  dpkg-source -x "$deps/src/dl-$name"/*.dsc "$dir" >&2
  echo "$pkgver" >"$dir/.unpacked"
  rm -rf "$deps/src/dl-$name"
  echo "$dir"
}
