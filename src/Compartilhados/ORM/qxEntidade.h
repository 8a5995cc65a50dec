#pragma once

#include "qxReflexao.h"

// Base of every persisted entity. It holds no data; its classes describe their properties
// with QX_PROPRIEDADES / QX_DESCRITOR (qxReflexao.h).
class TqxEntidade : public TqxObjeto
{
};
