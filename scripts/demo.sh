#!/usr/bin/env bash
# Installs what is missing, builds, and runs the bundled examples: the SDK's (a scene out to VYX
# files and back), then the stand-in host's scene through the plug-in module, out to a VYX file
# and back into an empty host (both dumps must agree), and out to one exchange format per family
# (COLLADA, OBJ, BVH), each with a scene it can carry, with what came back or why not. The SDK example and the VYX round trip
# decide the status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- vyx_demo orvhost vyx_orv
out=${1:-$(mktemp -d "${TMPDIR:-/tmp}/vyx_demo.XXXXXX")}
mkdir -p "$out"
"$root/build/release/examples/vyx_demo" "$out"

host=$root/build/release/host/orvhost
module=$root/build/release/plugin/libvyx_orv.so
scene=$root/examples/orv_example.orvscene
# The module's options live in a registry of the demo's own; import into a new scene.
run() { "$host" --registry "$out/registry" --plugin "$module" \
  script 'VYXImporterSetParam "Mode" "create"' "$@" | sed '/^plugin \|^class \|^OK$/d'; }

echo
echo "== the stand-in host's scene through the plug-in: $scene"
run load "$scene" dump > "$out/host_original.txt"
if ! run load "$scene" export "$out/host.vyx" new import "$out/host.vyx" dump > "$out/host_vyx.txt"; then
  echo "VYX round trip failed"
  exit 1
fi
sed -i '/^export \|^import /d' "$out/host_vyx.txt"
# Words equal, numbers within 1e-4: the first difference, if any.
difference=$(awk 'NR == FNR { for (i = 1; i <= NF; ++i) a[++n] = $i; next }
  { for (i = 1; i <= NF; ++i) b[++m] = $i }
  END {
    if (n != m) { print "the dumps differ in length (" n " and " m " words)"; exit }
    for (i = 1; i <= n; ++i) {
      x = a[i]; y = b[i]
      if (x ~ /^[-+]?[0-9.]+([eE][-+]?[0-9]+)?$/ && y ~ /^[-+]?[0-9.]+([eE][-+]?[0-9]+)?$/) {
        d = x - y; if (d < 0) d = -d
        if (d > 1e-4) { print "word " i ": " x " against " y; exit }
      } else if (x != y) { print "word " i ": " x " against " y; exit }
    }
  }' "$out/host_original.txt" "$out/host_vyx.txt")
nodes=$(grep -c '^ *node ' "$out/host_original.txt" || true)
if [ -n "$difference" ]; then
  echo "VYX: the scene read back differs from the original: $difference"
  exit 1
fi
echo "VYX: $(stat -c %s "$out/host.vyx") bytes; the scene read back agrees with the original" \
  "($nodes nodes, numbers within 1e-4)"

# One exchange format per family, each with a scene it can carry (the whole example for COLLADA,
# a mesh for OBJ, one skeleton for BVH): what came back, or why it did not.
for row in "dae $scene" "obj $root/examples/orv_mesh.orvscene" "bvh $root/examples/orv_skeleton.orvscene"; do
  ext=${row%% *} source=${row#* }
  file=$out/host.$ext
  sent=$(run load "$source" dump | grep -c '^ *node ' || true)
  if log=$(run load "$source" export "$file" new import "$file" dump 2>&1); then
    back=$(printf '%s\n' "$log" | grep -c '^ *node ' || true)
    names=$(printf '%s\n' "$log" | sed -n 's/^ *node "\(.*\)" {$/\1/p' | head -8 | paste -sd, -)
    echo "${ext^^}: $(stat -c %s "$file") bytes from $(basename "$source") ($sent nodes); $back nodes came back ($names)"
  else
    echo "${ext^^}: $(printf '%s\n' "$log" | grep '^orvhost: ' | head -1 | sed 's/^orvhost: //')"
  fi
done
echo "files in $out"
