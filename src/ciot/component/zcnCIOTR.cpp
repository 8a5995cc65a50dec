/*
 * Widens the reader's current group to the whole loaded text.
 */
#include "zcnCIOTR.h"

bool TCIOTR::LerXml()
{
    m_leitor.Grupo = m_leitor.Arquivo;
    return true;
}
