# Two hosts for a test of what crosses a network: network namespaces made here, joined by a
# veth pair; nothing leaves them. Sourced by a test script:
#   source scripts/netns-pair.sh NAME LINK SUBNET [TOOL]...
# NAME names the script in its messages, the pair's ends are LINKa and LINKb, the hosts get
# SUBNET.1 and SUBNET.2 (a /30), and each TOOL must be installed besides the ones used here.
# Sets dir (a scratch folder), pids (processes stopped, with dir removed, when the script
# ends), consoleHost and otherHost (the processes that hold the namespaces) and
# consoleAddress and otherAddress; inHost HOST COMMAND... runs a command on a host.
# Exits 77 (skipped) where namespaces cannot be made.

netnsName=$1
netnsLink=$2
netnsSubnet=$3
shift 3
for tool in unshare nsenter ip "$@"; do
    if ! command -v "$tool" >/dev/null; then
        echo "$netnsName: $tool is not installed (scripts/install-deps.sh)" >&2
        exit 1
    fi
done
dir=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap finish EXIT

# Each namespace lives as long as the process that holds it.
unshare -n sleep 300 &
consoleHost=$!
pids+=("$consoleHost")
unshare -n sleep 300 &
otherHost=$!
pids+=("$otherHost")
sleep 0.2
if ! nsenter -t "$consoleHost" -n true 2>/dev/null; then
    echo "SKIP network namespaces cannot be made here"
    exit 77
fi
inHost() {
    local host=$1
    shift
    nsenter -t "$host" -n "$@"
}
consoleAddress=$netnsSubnet.1
otherAddress=$netnsSubnet.2
ip link add "${netnsLink}a" netns "$consoleHost" type veth peer name "${netnsLink}b" \
    netns "$otherHost"
inHost "$consoleHost" ip link set lo up
inHost "$consoleHost" ip addr add "$consoleAddress/30" dev "${netnsLink}a"
inHost "$consoleHost" ip link set "${netnsLink}a" up
inHost "$otherHost" ip link set lo up
inHost "$otherHost" ip addr add "$otherAddress/30" dev "${netnsLink}b"
inHost "$otherHost" ip link set "${netnsLink}b" up
