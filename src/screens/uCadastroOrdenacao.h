#pragma once

#include "cFuncoesModuloPadrao.h"

#include "db/DataSet.h"
#include "db/DataSource.h"

#include <QPointer>

class Connection;
class QLabel;
class TDBCheckBoxC;
class TDBEditC;
class TDBGridC;

// The queries of the list orderings (table ordenacao) and their register module "Ordenacao".
struct TDMOrdenacao
{
    explicit TDMOrdenacao(Connection &Conexao);
    ~TDMOrdenacao();

    DataSet QListaOrdenacao; // :modulo
    DataSource DSListaOrdenacao;
    DataSet TabOrdenacao; // :codordenacao
    DataSet QHistoricoRegistroOrdenacao;
    TModuloCadastro Modulo;
};

// "Cadastro Ordenação Filtro": the ordering's name (required, unique over every module) and
// Panel1, which holds its column list and is disabled while the ordering is being inserted.
// Confirmar saves and keeps the screen open. Showing puts the ordering's column list into
// Panel1 (its columns chosen among DGListaOrigem's); closing frees it.
class TFCadastroOrdenacao : public TFCadastroModulo
{
    Q_OBJECT

public:
    explicit TFCadastroOrdenacao(TDMOrdenacao &DM, QWidget *parent = nullptr);

    TDBEditC *DBEditC1() const { return m_dbEditC1; }
    TDBEditC *DBEditC2() const { return m_dbEditC2; }
    TDBCheckBoxC *DBCheckBox1() const { return m_dbCheckBox1; }
    QWidget *Panel1() const { return m_panel1; }

    // The calling screen's grid. Borrowed.
    QPointer<TDBGridC> DGListaOrigem;

    void FormShow() override;
    void FormClose() override;
    void DSTabelaStateChange() override;
    void BtnConfirmarClick() override;

private:
    TDMOrdenacao &m_dm;
    TDBEditC *m_dbEditC1;
    TDBEditC *m_dbEditC2;
    TDBCheckBoxC *m_dbCheckBox1;
    QWidget *m_panel1;
};

namespace ModuloOrdenacao {
// A new ordering of ModuloOrigem (its key drawn at once), then the register screen.
void OrdenacaoNovo(TDMOrdenacao &DM, DataSource *Lista, const QString &ModuloOrigem,
                   const TChamaCadastro &ChamaCadastro);
} // namespace ModuloOrdenacao
