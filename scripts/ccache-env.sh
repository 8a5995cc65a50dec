# Sourced by test.sh and run.sh: compiler-cache settings that let a clone in another folder
# reuse what this one compiled. The caller is in the source root.
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1
# The include files' times stay checked, so a header edited while a build runs never leaves an
# object under its new contents.
export CCACHE_SLOPPINESS=time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
