# Sourced by test.sh and run.sh: compiler-cache settings that let a clone in another folder
# reuse what this one compiled. The caller is in the source root.
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1
# Depend mode: the headers an object was built from are taken from the compiler's own
# dependency file and hashed after it ran, and one edited since the compilation started is not
# recorded. Without it the headers are hashed from a preprocessor run before the compilation, so
# a header edited in between stored an object built from its new text under its old one, and any
# tree holding the old text was handed that object.
export CCACHE_DEPEND=1
export CCACHE_SLOPPINESS=time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
