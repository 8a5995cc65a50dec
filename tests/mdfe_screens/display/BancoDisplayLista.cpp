// The entities' database fixture (schema copy and main connection), shared with this program.
#include "../../entities/db/BancoAtualizado.cpp"
