#!/usr/bin/env bash
# Builds the machine that runs the 32-bit Windows suites where this computer's
# processor cannot run 32-bit code at all (some virtual machines offer no 32-bit
# code segment, so neither 32-bit Linux programs nor Wine's WoW64 mode work).
# QEMU emulates a whole x86-64 PC in software; in it, Debian's own 32-bit Wine
# runs as on any PC. The result is a Debian disk image with Wine, CMake and
# Xvfb, its kernel and its initrd, in the dependency cache.
#
# About five minutes; tools/vm32-run.sh starts it.
set -euo pipefail

version=bookworm-wine8-1  # change to rebuild the image everywhere
source "$(dirname "$0")/lib.sh"
vm=$deps_dir/vm32
marker=$vm/built-$version
[ -e "$marker" ] && exit 0
# debootstrap, chroot and mkfs need root; the image goes to the user who asked.
[ "$(id -u)" -eq 0 ] || exec sudo env PINSHOT_DEPS_DIR="$deps_dir" "$0" "$@"

say() { printf 'build-vm32: %s\n' "$*"; }

# The Debian archive this machine's apt uses, read at run time.
archive_uri() {
  local f=/etc/apt/sources.list.d/debian.sources
  if [ -f "$f" ]; then
    awk '/^URIs:/ {print $2; exit}' "$f"
  else
    awk '$1 == "deb" && !/security/ {for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) {print $i; exit}}' /etc/apt/sources.list
  fi
}

rootfs=$vm/rootfs
cleanup() { umount "$rootfs/proc" "$rootfs/sys" 2>/dev/null || true; }
trap cleanup EXIT
rm -rf "$vm"
mkdir -p "$vm"
uri=$(archive_uri)
[ -n "$uri" ] || { say "no Debian archive found in the apt sources" >&2; exit 1; }

say "installing Debian into $rootfs"
debootstrap --variant=minbase \
  --include=linux-image-amd64,initramfs-tools,kmod,iproute2,procps,file,cmake,python3,xvfb,xauth \
  bookworm "$rootfs" "$uri" >"$vm/debootstrap.log" 2>&1 ||
  { tail -20 "$vm/debootstrap.log" >&2; exit 1; }

say "installing the 32-bit Wine"
# Some 32-bit packages run a 32-bit helper after unpacking; here that fails
# with "Exec format error" and only leaves a cache unbuilt that Wine does not use.
{ chroot "$rootfs" dpkg --add-architecture i386 &&
  chroot "$rootfs" apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive chroot "$rootfs" apt-get install -y -qq --no-install-recommends wine wine32:i386 &&
  chroot "$rootfs" apt-get clean; } >"$vm/packages.log" 2>&1 ||
  { tail -20 "$vm/packages.log" >&2; exit 1; }
cleanup

# Init: mounts the shared folder named on the kernel command line, runs the
# command named there (exit code in the file it names) and powers off.
cat >"$rootfs/sbin/pinshot-init" <<'EOF'
#!/bin/sh
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root
mount -t proc proc /proc 2>/dev/null
mount -t sysfs sys /sys 2>/dev/null
mount -t devtmpfs dev /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmp /dev/shm
mount -t tmpfs tmp /tmp
mount -t tmpfs run /run
ip link set lo up
modprobe 9pnet_virtio
modprobe 9p
arg() { tr ' ' '\n' </proc/cmdline | sed -n "s/^pinshot\.$1=//p"; }
share=$(arg share)
mkdir -p "$share"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=1048576,cache=loose share "$share"
cd "$(arg dir)" && "$(arg run)"
echo $? >"$(arg status)"
sync
echo o >/proc/sysrq-trigger
sleep 60
EOF
chmod +x "$rootfs/sbin/pinshot-init"

say "writing the disk image"
kernel=$(ls "$rootfs/lib/modules")
cp "$rootfs/boot/vmlinuz-$kernel" "$vm/vmlinuz"
cp "$rootfs/boot/initrd.img-$kernel" "$vm/initrd.img"
mkfs.ext4 -q -F -L pinshot -d "$rootfs" "$vm/root.img" 3G >/dev/null
rm -rf "$rootfs"
[ -z "${SUDO_UID:-}" ] || chown -R "$SUDO_UID:$SUDO_GID" "$vm"
touch "$marker"
say "done"
