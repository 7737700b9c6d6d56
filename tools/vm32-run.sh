#!/usr/bin/env bash
# Runs a script of the source tree inside the emulated PC that
# tools/build-vm32.sh makes, and exits with the script's exit code. The folder
# that holds the source tree is shared with the PC at the same path, so build
# outputs and test reports are the same files in both.
#   tools/vm32-run.sh tools/vm32-tests.sh
set -uo pipefail
source "$(dirname "$0")/lib.sh"
vm=$deps_dir/vm32
script=${1:?usage: vm32-run.sh SCRIPT (a path in the source tree)}

compgen -G "$vm/built-*" >/dev/null || die "no image; tools/build-vm32.sh makes it"
share=$(dirname "$root")
case "$root" in *[[:space:]]*) die "the source path must not contain spaces" ;; esac
status=$root/build/vm32-status
mkdir -p "$root/build"
rm -f "$status"

# The disk image stays unchanged (snapshot=on): every run starts clean.
# SMAP is off because QEMU's emulated IRET back into 32-bit code reads the user
# stack as the kernel would, which SMAP forbids: the guest kernel oopses.
timeout "${PINSHOT_VM_TIMEOUT:-3600}" qemu-system-x86_64 \
  -accel tcg,thread=multi -cpu max,-smap -smp "$(nproc)" -m 4096 \
  -nodefaults -display none -serial stdio -monitor none -no-reboot \
  -kernel "$vm/vmlinuz" -initrd "$vm/initrd.img" \
  -drive file="$vm/root.img",format=raw,if=virtio,snapshot=on \
  -virtfs local,path="$share",mount_tag=share,security_model=none,id=share \
  -append "console=ttyS0 root=/dev/vda rw quiet panic=-1 init=/sbin/pinshot-init pinshot.share=$share pinshot.dir=$root pinshot.run=$root/$script pinshot.status=$status" \
  </dev/null | sed -u -E -e 's/\r$//' -e '/^\[ *[0-9]+\.[0-9]+\] (sysrq|reboot):/d'
[ -f "$status" ] || die "the emulated PC stopped before the script ended"
exit "$(cat "$status")"
