/*
 * Prepares the vehicle register's queries. The list and search share a shorter column text, while
 * the record query has its own, with owner and transporter columns besides. Captions come from a
 * table of field and text pairs walked once per dataset, after which three are lengthened for the
 * record dataset.
 */
#include "dbDMVeiculoMDFe.h"

using namespace Qt::StringLiterals;

namespace {
// Field names here must match the column names in the queries, "renanvan" included, for that is
// the spelling the SQL selects; the caption beside it can change freely.
const QList<std::pair<QString, QString>> kRotulosVeiculo{
    {u"codveiculomdfe"_s, u"Código"_s},
    {u"rntrcveiculo"_s, u"RNTRC Veículo"_s},
    {u"tipocarroceria"_s, u"Tipo Correceria"_s},
    {u"placa"_s, u"Placa"_s},
    {u"tarakg"_s, u"Tara"_s},
    {u"renanvan"_s, u"Renavan"_s},
    {u"ufplaca"_s, u"UF Placa"_s},
    {u"tiporodado"_s, u"Tipo Rodado"_s},
    {u"capacidadekg"_s, u"KG"_s},
    {u"capacidadem3"_s, u"M3"_s},
    {u"cpfcnpj"_s, u"CPF/CNPJ"_s},
    {u"nome"_s, u"Nome"_s},
    {u"ie"_s, u"IE Proprietário"_s},
    {u"tipoveiculo"_s, u"Tipo"_s},
};

void PreparaCamposVeiculo(DataSet &q)
{
    for (const auto &[campo, rotulo] : kRotulosVeiculo)
        q.FieldOptions(campo).displayLabel = rotulo;
}

const QString kColunasListaVeiculo =
    u"select vm.codveiculomdfe, vm.rntrcveiculo, vm.tipocarroceria, vm.placa, vm.tarakg, vm.renanvan, vm.ufplaca, "
    u"vm.tiporodado, vm.capacidadekg, vm.capacidadem3, vm.cpfcnpj, vm.nome, vm.ie, vm.tipoveiculo "
    u"from veiculomdfe vm"_s;
} // namespace

TDMVeiculoMDFe::TDMVeiculoMDFe(Connection *conexao) : TDMCadastro(conexao)
{
    QLista.SetSQL(kColunasListaVeiculo + u" order by vm.codveiculomdfe"_s);
    QPesquisa.SetSQL(kColunasListaVeiculo + u" order by vm.codveiculomdfe"_s);
    QPesquisa.SetFilterCaseInsensitive(true);
    // Selects everything the short list has plus eight more columns, so a column added to
    // kColunasListaVeiculo that the record also needs has to be added here as well.
    Tab.SetSQL(QStringList{
        u"select vm.codveiculomdfe, vm.rntrcveiculo, vm.codagentamentodoporto, vm.tipocarroceria, vm.placa,"_s,
        u"       vm.tarakg, vm.renanvan, vm.ufplaca, vm.tiporodado, vm.capacidadekg, vm.capacidadem3,"_s,
        u"       vm.emitenteproprietario, vm.tipoproprietario, vm.rntrcproprietario, vm.uf, vm.cpfcnpj, vm.nome,"_s,
        u"       vm.ie, vm.tipoveiculo, vm.taf, vm.nroregestadual, vm.tipotransportador"_s,
        u"from veiculomdfe vm"_s,
        u"where vm.codveiculomdfe = :codveiculomdfe"_s,
    });
    for (DataSet *q : {&QLista, &Tab, &QPesquisa})
        PreparaCamposVeiculo(*q);
    // These three replace captions the loop has just set; "KG" becomes "Capacidade KG".
    Tab.FieldOptions(u"capacidadekg"_s).displayLabel = u"Capacidade KG"_s;
    Tab.FieldOptions(u"capacidadem3"_s).displayLabel = u"Capacidade M3"_s;
    Tab.FieldOptions(u"tipoveiculo"_s).displayLabel = u"Tipo Veículo"_s;
    QListaLoockup.SetSQL(u"select vm.codveiculomdfe, vm.placa, vm.renanvan from veiculomdfe vm"_s);
    PreparaConsultaHistorico(QHistoricoRegistro, u"veiculomdfe"_s, u"codveiculomdfe"_s, u"placa"_s, u"Placa"_s);
}
