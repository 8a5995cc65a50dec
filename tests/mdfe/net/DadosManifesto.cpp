// The writer tests' manifests, shared with this program.
#include "../unit/tst_XmlWriterDados.cpp"
