# Sourced: sets deps_dir, the dependency cache outside the source tree (the
# Windows libraries and the emulated PC). The build finds it by the same rule.
deps_dir=${PINSHOT_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pinshotlister-deps}
