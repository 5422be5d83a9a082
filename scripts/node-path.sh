# Sourced by the scripts that run node or npm. When the machine's own Node is
# missing or too old, deps.sh installs the tested one into .tools/node; that
# one then comes first on PATH. node_fits answers whether the node found meets
# package.json's engines (the reason on standard error when not);
# require_node stops the script with that reason.
node_project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case ":$PATH:" in
*":$node_project_root/.tools/node/bin:"*) ;;
*) export PATH="$node_project_root/.tools/node/bin:$PATH" ;;
esac

node_fits() {
  if ! command -v node >/dev/null; then
    echo "no Node on PATH" >&2
    return 1
  fi
  node "$node_project_root/scripts/node-fits.mjs" || return
  if ! command -v npm >/dev/null; then
    echo "Node $(node --version) has no npm beside it" >&2
    return 1
  fi
}

require_node() {
  node_fits || {
    echo "scripts/deps.sh installs a Node that the page's toolchain supports." >&2
    exit 1
  }
}
