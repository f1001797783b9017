# Sourced by the benches' run.sh: a private Xvfb (1920x1080) and a fresh local service on the
# build's ports, both stopped on exit; `work` is a scratch folder removed then. Expects `root`
# and `build` set. The service's ports are fixed (the client's build names them): run a bench
# in a private network namespace when another service may be up,
#   unshare -n bash -c 'ip link set lo up; bench/rest/run.sh'
"$root/scripts/gen-media" "$build/media" >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

source "$root/scripts/lib/xvfb.sh"
start_private_xvfb 130 160
pids+=("$xvfb_pid")

# The service's folder is the one the client's build trusts the certificate authority of.
mkdir -p "$build/devserver-data"
"$build/bin/velmoro-devserver" --data-dir "$build/devserver-data" --media-dir "$build/media" \
  --state "$work/state.json" --port-file "$work/ports.json" --request-log "${VELMORO_BENCH_REQUEST_LOG:-/dev/null}" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/ports.json" ] && break; sleep 0.1; done
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
