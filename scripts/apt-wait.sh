# Sourced by the scripts that run apt-get (install-deps.sh, libxmp-source.sh,
# fuzz/build-libxmp): apt_get runs apt-get with its arguments, waiting up to ten minutes while
# another apt-get or dpkg holds a lock: dpkg's lock through apt's own timeout, the package
# lists' lock (which that timeout does not cover) by trying again. Its standard output is
# left as it is; what it says on stderr is shown only when it fails for good.
apt_get() {
  local log waited=0 status
  log="$(mktemp)"
  while true; do
    status=0
    apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$log" || status=$?
    [ "$status" -eq 0 ] && break
    if [ "$waited" -ge 600 ] || ! grep -qiE 'could not get lock|unable to (acquire|lock)' "$log"; then
      cat "$log" >&2
      rm -f "$log"
      return "$status"
    fi
    [ "$waited" -eq 0 ] && echo "${0##*/}: another package manager is busy; waiting for it" >&2
    sleep 5
    waited=$((waited + 5))
  done
  rm -f "$log"
}
