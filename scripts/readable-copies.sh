# shellcheck shell=bash
# Sourced by the sanitizer stages. Some tests run programs as nobody, and a
# sanitizer reads its suppressions file in every process it is built into:
# from a checkout under a home of mode 0700 (root's, on Debian) nobody cannot
# read the tree's file, and the sanitizer stops the program at its start.
# `readable_copy FILE` copies FILE into a directory that anyone may read and
# prints the copy's path; the directory goes when the sourcing script ends.

readable_copies_dir=$(mktemp -d /tmp/qr-readable-XXXXXX)
chmod 755 "$readable_copies_dir"
trap 'rm -rf "$readable_copies_dir"' EXIT

readable_copy() {
  install -m 644 "$1" "$readable_copies_dir/"
  echo "$readable_copies_dir/$(basename "$1")"
}
