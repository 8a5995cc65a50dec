#pragma once

#include "DBEditC.h"
#include "DBMemoC.h"
#include "EmpresaLogada.h"
#include "cFuncoesModuloPadrao.h"

#include "db/DataSource.h"

#include <QFormLayout>
#include <QLabel>

// The tax-regime register as a module writes it: the register query by key, the list, the
// module's names.
struct ModuloRegime
{
    DataSet TabCadastro;
    DataSet QLista;
    DataSource DSLista;
    TModuloCadastro m;

    explicit ModuloRegime(Connection &conexao) : TabCadastro(&conexao), QLista(&conexao)
    {
        TabCadastro.SetSQL(QStringLiteral("select codregime, nomeregime, aliquota from regimetributario "
                                          "where codregime = :codregime"));
        TabCadastro.FieldOptions(QStringLiteral("codregime")).defaultExpression =
            QStringLiteral("nextval('regimetributario_codregime_seq'::regclass)");
        TabCadastro.FieldOptions(QStringLiteral("codregime")).displayLabel = QStringLiteral("Código");
        TabCadastro.FieldOptions(QStringLiteral("nomeregime")).displayLabel = QStringLiteral("Nome Regime");
        TabCadastro.FieldOptions(QStringLiteral("aliquota")).displayLabel = QStringLiteral("Alíquota");
        QLista.SetSQL(
            QStringLiteral("select codregime, nomeregime, aliquota from regimetributario order by codregime"));
        QLista.Open();
        DSLista.SetDataSet(&QLista);
        m.Modulo = QStringLiteral("Regime");
        m.Tabela = QStringLiteral("regimetributario");
        m.CampoCodigo = QStringLiteral("codregime");
        m.TabCadastro = &TabCadastro;
    }
    ~ModuloRegime() { DSLista.SetDataSet(nullptr); }
};

// The regime's register screen: the name is required and checked for duplicates.
class TFCadastroRegime : public TFCadastroModulo
{
public:
    explicit TFCadastroRegime(const TModuloCadastro &modulo) : TFCadastroModulo(modulo)
    {
        setObjectName(QStringLiteral("FCadastroRegime"));
        auto *form = new QFormLayout(PainelSuperior());
        lblNome = new QLabel(QStringLiteral("Nome Regime"), PainelSuperior());
        lblNome->setObjectName(QStringLiteral("lblNome"));
        edtNome = new TDBEditC(PainelSuperior());
        edtNome->setObjectName(QStringLiteral("edtNome"));
        edtNome->SetDataSource(DSTabela());
        edtNome->SetDataField(QStringLiteral("nomeregime"));
        edtNome->Set_01Obrigatorio(true);
        edtNome->Set_02Titulo(lblNome);
        edtNome->Set_04VerificaDuplicado(true);
        form->addRow(lblNome, edtNome);
        edtAliquota = new TDBEditC(PainelSuperior());
        edtAliquota->setObjectName(QStringLiteral("edtAliquota"));
        edtAliquota->SetDataSource(DSTabela());
        edtAliquota->SetDataField(QStringLiteral("aliquota"));
        form->addRow(QStringLiteral("Alíquota"), edtAliquota);
    }

    void BtnConfirmarClick() override
    {
        ++confirmacoes;
        TFCadastroModulo::BtnConfirmarClick();
    }

    QLabel *lblNome;
    TDBEditC *edtNome;
    TDBEditC *edtAliquota;
    int confirmacoes = 0;
};
