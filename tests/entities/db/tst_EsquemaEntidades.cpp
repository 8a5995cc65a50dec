// Every column an entity maps on PostgreSQL exists in the upgraded schema, at least as wide as
// the entity's width, so nothing the entities write can be refused for its name or size.
#include "BancoAtualizado.h"

#include "DTO.Ciot.h"
#include "DTO.CiotConfiguracao.h"
#include "DTO.CiotOrigemDestino.h"
#include "DTO.Cidade.h"
#include "DTO.Configuracao2.h"
#include "DTO.Mdfe.h"
#include "DTO.MdfeAutXml.h"
#include "DTO.MdfeAverbacao.h"
#include "DTO.MdfeComp.h"
#include "DTO.MdfeCondutor.h"
#include "DTO.ApoliceSeguro.h"
#include "DTO.MdfeCondutorRel.h"
#include "DTO.MdfeConfiguracao.h"
#include "DTO.MdfeContratante.h"
#include "DTO.MdfeContratanteRel.h"
#include "DTO.MdfeCte.h"
#include "DTO.MdfeInfPag.h"
#include "DTO.MdfeInfPrazo.h"
#include "DTO.MdfeInstituicaoPagamento.h"
#include "DTO.MdfeMunCarrega.h"
#include "DTO.MdfeMunDescarga.h"
#include "DTO.MdfeNfe.h"
#include "DTO.MdfePedagio.h"
#include "DTO.MdfeReboque.h"
#include "DTO.MdfeSeguradora.h"
#include "DTO.MdfeSeguro.h"
#include "DTO.MdfeUfPercurso.h"
#include "DTO.MdfeVeiculo.h"
#include "DTO.MdfeXml.h"
#include "DTO.ModeloSerie.h"
#include "DTO.Nfe.h"
#include "DTO.Programa.h"
#include "DTO.TagPedagio.h"
#include "qxRTTIHelper.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Every entity that maps one table of its own (TEmitenteDFe reads joins; its own test reads it).
std::vector<const TqxClasse *> EntidadesDeTabela()
{
    // These are pointers to the classes' static descriptions, so the caller frees nothing. The
    // list is kept by hand: an entity left out of it is simply not checked.
    return {&TMdfe::ClasseEstatica(), &TMdfeConfiguracao::ClasseEstatica(), &TMdfeXml::ClasseEstatica(),
            &TMdfeVeiculo::ClasseEstatica(), &TMdfeReboque::ClasseEstatica(), &TMdfeCondutor::ClasseEstatica(),
            &TMdfeCondutorRel::ClasseEstatica(), &TMdfeContratante::ClasseEstatica(),
            &TMdfeContratanteRel::ClasseEstatica(), &TMdfeSeguradora::ClasseEstatica(),
            &TMdfeSeguro::ClasseEstatica(), &TMdfeAverbacao::ClasseEstatica(),
            &TMdfeInstituicaoPagamento::ClasseEstatica(), &TMdfeMunCarrega::ClasseEstatica(),
            &TMdfeMunDescarga::ClasseEstatica(), &TMdfeUfPercurso::ClasseEstatica(), &TMdfeNfe::ClasseEstatica(),
            &TMdfeCte::ClasseEstatica(), &TMdfeAutXml::ClasseEstatica(), &TMdfePedagio::ClasseEstatica(),
            &TMdfeInfPag::ClasseEstatica(), &TMdfeComp::ClasseEstatica(), &TMdfeInfPrazo::ClasseEstatica(),
            &TCiot::ClasseEstatica(), &TCiotConfiguracao::ClasseEstatica(), &TCiotOrigemDestino::ClasseEstatica(),
            &TCidade::ClasseEstatica(), &TModeloSerie::ClasseEstatica(),
            &TNfe::ClasseEstatica(), &TPrograma::ClasseEstatica(), &TConfiguracao2::ClasseEstatica(),
            &TTagPedagio::ClasseEstatica(), &TApoliceSeguro::ClasseEstatica()};
}

class EsquemaEntidades : public BancoAtualizado {};

// Walks each entity's mapped properties and looks every column up in the server's catalog.
// Failures do not stop the loop, so one run reports all the missing or narrow columns.
TEST_F(EsquemaEntidades, ColunasExistemComLarguraSuficiente)
{
    for (const TqxClasse *classe : EntidadesDeTabela()) {
        // The attribute is used without a null check, so a class in the list must carry Tabela.
        const QString tabela = classe->GetAttribute<Tabela>()->NamePg();
        int colunas = 0;
        for (const TqxPropriedade *p : classe->Propriedades()) {
            // Properties that are not selected as columns have nothing to match in the table.
            if (!IsFieldSelect(*p, true))
                continue;
            ++colunas;
            const QString coluna = GetNomeCampoPg(*p);
            // Three outcomes share one string: empty when no such column exists, "0" when it
            // exists without a character limit (integer, date, text), otherwise its width. Without
            // coalesce, a NULL width could not be told from a missing column. The names are
            // compared exactly as the catalog stores them, so letter case counts.
            const QString largura = Valor(
                u"SELECT coalesce(character_maximum_length, 0) FROM information_schema.columns"
                u" WHERE table_schema = current_schema() AND table_name = '%1' AND column_name = '%2'"_s
                    .arg(tabela, coluna));
            if (largura.isEmpty()) {
                ADD_FAILURE() << qPrintable(tabela) << "." << qPrintable(coluna) << " não existe";
                continue;
            }
            // Widths are compared only when both sides have one. An entity width of 60 passes on a
            // varchar(60) or varchar(100) and fails on a varchar(50); on a text column it is not
            // compared.
            if (GetMaxSize(*p) > 0 && largura.toInt() > 0) {
                EXPECT_GE(largura.toInt(), GetMaxSize(*p)) << qPrintable(tabela) << "." << qPrintable(coluna);
            }
        }
        // Guards against an empty pass: if a class yielded no properties, the loop would check
        // nothing and still succeed. At least three mapped columns are required, counting those
        // reported as missing.
        EXPECT_GT(colunas, 2) << qPrintable(classe->ClassName());
    }
}

} // namespace
