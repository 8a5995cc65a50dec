#include "db/SessaoServidor.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// The schemas a default search path names for the tables: as written, without "$user", pg_catalog and
// the program's schema, whether quoted or not, and without an empty name (SET search_path = '' shows
// as ""); "public" when nothing is left.
TEST(EsquemasDasTabelas, CaminhoPadraoSemUsuario)
{
    const struct
    {
        QString padrao;
        QStringList esquemas;
    } casos[] = {
        {u"\"$user\", public"_s, {u"public"_s}},
        {u"$user,public"_s, {u"public"_s}},
        {u"public, \"$user\", PG_CATALOG"_s, {u"public"_s}},
        {u"\"$user\""_s, {u"public"_s}},
        {u""_s, {u"public"_s}},
        {u"\"\""_s, {u"public"_s}},
        {u"\"\", dados, \"\""_s, {u"dados"_s}},
        {u"PROGRAMA_MDFE, \"programa_mdfe\", dados"_s, {u"dados"_s}},
        {u"\"Dados, \"\"novos\"\"\", \"$User\""_s, {u"\"Dados, \"\"novos\"\"\""_s, u"\"$User\""_s}},
        {u"\"pg_catalog\", extra ,public"_s, {u"extra"_s, u"public"_s}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(EsquemasDasTabelas(c.padrao), c.esquemas) << c.padrao.toStdString();
}
} // namespace
