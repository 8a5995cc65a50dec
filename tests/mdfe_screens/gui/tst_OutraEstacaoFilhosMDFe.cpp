#include "FilhosMDFeTeste.h"

#include "cFuncoesModuloCnpj_Cpf_Mdfe.h"
#include "cFuncoesModuloMDFe.h"
#include "cFuncoesModuloNFe_MDFe.h"
#include "cFuncoesModuloUFsPercurso.h"

#include "db/Query.h"
#include "db/TravaSessao.h"
#include "dbDMMDFe.h"
#include "motor/qxMDFe.h"

using namespace Qt::StringLiterals;

namespace {
const QString kChaveOutraEstacao = u"35240311222333000181580010000000071000000071"_s;

// The manifest's child lists while another workstation acts on the manifest between the clerk's
// question or dialog and the answer.
class OutraEstacaoFilhosMDFe : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_painel = std::make_unique<QWidget>();
        m_painel->show();
        // Open as the register holds it: the NF-e list writes its totals there.
        DataSet &tab = cFuncoesModuloMDFe::DM().TabMDFe;
        tab.Close();
        tab.ParamByName(u"codmdfe"_s).SetAsInteger(CodMDFe);
        tab.Open();
    }
    void TearDown() override
    {
        m_respondedor.AoPerguntar({});
        for (TModuloFilho *m : m_mostrados)
            m->LiberaLista();
        m_painel.reset();
        cFuncoesModuloMDFe::LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    // The manifest as a draft again: one row in each list, the totals of its one NF-e.
    void Rascunho()
    {
        Empresa().Executa(u"delete from xmlmdfe; delete from ufspercurso; delete from cnpjcpfmdfe; delete from nfemdfe; "
                          u"insert into ufspercurso (codmdfe, uf) values (%1, 'GO'); "
                          u"insert into cnpjcpfmdfe (codmdfe, cpfcnpj) values (%1, '11.222.333/0001-81'); "
                          u"insert into nfemdfe (codmdfe, chaveacesso, pesobruto) values (%1, 'nfe', 10); "
                          u"update mdfe set qtdnfe = 1, pesobruto = 10 where codmdfe = %1"_s.arg(CodMDFe));
    }
    void Mostra(TModuloFilho &membro)
    {
        if (!m_mostrados.contains(&membro)) {
            Usa(membro);
            m_mostrados << &membro;
        }
        membro.ChamaLista(*m_painel, CodMDFe, nullptr);
    }
    // Every row the manifest holds, and its totals.
    QString Conteudo()
    {
        return Valor(u"select coalesce((select string_agg(uf, ',' order by codufspercurso) from ufspercurso"
                     u" where codmdfe = %1), '') || '|' || coalesce((select string_agg(cpfcnpj, ',' order by"
                     u" codcnpjcpfmdfe) from cnpjcpfmdfe where codmdfe = %1), '') || '|' || (select count(*) from nfemdfe where codmdfe = %1)"
                     u" || '|' || qtdnfe || '|' || pesobruto from mdfe where codmdfe = %1"_s.arg(CodMDFe));
    }

    std::unique_ptr<QWidget> m_painel;
    QList<TModuloFilho *> m_mostrados;
};

// A child list's Novo + Confirmar, Alterar + Confirmar and Excluir + Sim, while another
// workstation authorises the draft, sends it with no answer yet or edits it: nothing is written
// and the clerk reads why; with no other workstation the clerk's own writes go on one after the
// other.
TEST_F(OutraEstacaoFilhosMDFe, ListasDoManifestoNaoGravamSobreOQueOutraEstacaoFez)
{
    struct Lista
    {
        const char *nome;
        TModuloFilho &modulo;
        QString dialogo;
        QString campo;   // set on Novo and Alterar
        QVariant valor;
        QString novaLinha; // Conteudo() after Novo; after Alterar the same value replaces the first row
        QString alterada;
        QString excluida;
    };
    const Lista listas[] = {
        {"percurso", cFuncoesModuloUFsPercurso::Modulo(), u"FCadastroUFsPercurso"_s, u"uf"_s, u"MG"_s,
         u"GO,MG|11.222.333/0001-81|1|1|10"_s, u"MG|11.222.333/0001-81|1|1|10"_s, u"|11.222.333/0001-81|1|1|10"_s},
        {"cnpj/cpf autorizados", cFuncoesModuloCnpj_Cpf_Mdfe::Modulo(), u"FCadastroCnpj_Cpf_Mdfe"_s, u"cpfcnpj"_s,
         u"33.444.555/0001-66"_s, u"GO|11.222.333/0001-81,33.444.555/0001-66|1|1|10"_s,
         u"GO|33.444.555/0001-66|1|1|10"_s, u"GO||1|1|10"_s},
        {"NF-e", cFuncoesModuloNFe_MDFe::Modulo(), {}, {}, {}, {}, {}, u"GO|11.222.333/0001-81|0|0|0"_s},
    };
    enum class Acao { Novo, Alterar, Excluir };
    const struct
    {
        const char *nome;
        QString sql; // %1 the manifest, %2 the key
        QString mensagem;
        QString mudanca; // what the other workstation's statement itself changed in Conteudo()
    } estacoes[] = {
        {"transmitiu e foi autorizado",
         u"insert into xmlmdfe (codmdfe, status, idmdfe, numeroprotocolo, codigoretornoerro) values (%1, "
         u"'Autorizado', '%2', '135240000000001', 100)"_s,
         u"Não é Possível Alterar MDF-e Autorizado"_s,
         {}},
        {"transmitiu sem resposta", u"insert into xmlmdfe (codmdfe, status, idmdfe) values (%1, '', '%2')"_s,
         u"Não é Possível Alterar MDF-e: a transmissão da chave "_s + kChaveOutraEstacao
             + u" ficou sem resposta e a SEFAZ pode já tê-la autorizado.\r\nConsulte o MDF-e (Consultar) ou "
               "transmita-o de novo: se a SEFAZ não tiver a chave, ele poderá ser alterado; se a tiver, a "
               "autorização fica gravada."_s,
         {}},
        {"editou o rascunho", u"insert into ufspercurso (codmdfe, uf) values (%1, 'PR')"_s,
         u"Outra estação alterou o MDF-e código %1 enquanto a resposta era dada: mudaram as UFs do percurso "
         u"(agora 2). Nada foi feito; confira-o e tente de novo."_s,
         u"PR"_s},
    };
    for (const Lista &l : listas) {
        for (const Acao acao : {Acao::Novo, Acao::Alterar, Acao::Excluir}) {
            if (l.dialogo.isEmpty() && acao != Acao::Excluir)
                continue;
            // None first (the clerk's own write goes), then each other workstation.
            for (int e = -1; e < int(std::size(estacoes)); ++e) {
                SCOPED_TRACE(std::string(l.nome) + (acao == Acao::Novo ? " Novo" : acao == Acao::Alterar ? " Alterar" : " Excluir")
                             + " / " + (e < 0 ? "nenhuma" : estacoes[e].nome));
                Rascunho();
                Mostra(l.modulo);
                const QString antes = Conteudo();
                const auto outraEstacao = [&] {
                    if (e >= 0)
                        Empresa().Executa(QString(estacoes[e].sql)
                                              .replace(u"%1"_s, QString::number(CodMDFe))
                                              .replace(u"%2"_s, kChaveOutraEstacao));
                };
                const qsizetype mostrados = m_respondedor.Textos().size();
                if (acao == Acao::Excluir) {
                    m_respondedor.AoPerguntar([&](const PerguntaAlerta &p) {
                        if (p.tipo != TTipoAlerta::TASimNao)
                            return false;
                        outraEstacao();
                        return true;
                    });
                    l.modulo.Lista()->BtnApagar()->click();
                    m_respondedor.AoPerguntar({});
                } else {
                    bool rodou = false;
                    NoModalFilho(
                        l.dialogo,
                        [&](QWidget &t) {
                            l.modulo.DM().Tab.FieldByName(l.campo).SetValue(l.valor);
                            outraEstacao();
                            ClicaFilho(t, u"BtnConfirmar"_s);
                            EXPECT_EQ(t.isVisible(), e >= 0);
                            if (t.isVisible())
                                ClicaFilho(t, u"BtnCancelar"_s);
                        },
                        &rodou);
                    if (acao == Acao::Novo)
                        l.modulo.Lista()->BtnNovo()->click();
                    else
                        l.modulo.Lista()->BtnAlterar()->click();
                    EXPECT_TRUE(rodou);
                }
                const QStringList textos = m_respondedor.Textos().mid(mostrados);
                if (e < 0) {
                    EXPECT_EQ(Conteudo(), acao == Acao::Novo      ? l.novaLinha
                                          : acao == Acao::Alterar ? l.alterada
                                                                  : l.excluida);
                    continue;
                }
                // What the other workstation wrote stands; nothing of the clerk's.
                QString esperado = antes;
                if (!estacoes[e].mudanca.isEmpty())
                    esperado.replace(u"GO|"_s, u"GO,PR|"_s);
                EXPECT_EQ(Conteudo(), esperado);
                ASSERT_FALSE(textos.isEmpty());
                const QString mensagem = QString(estacoes[e].mensagem).replace(u"%1"_s, QString::number(CodMDFe));
                EXPECT_TRUE(textos.contains(mensagem)) << textos.join(u" // "_s).toStdString();
            }
        }
    }
}

// Whatever path misses the check, the database writes no row of a manifest that is no longer an
// editable draft; the engine's events write it under the manifest's lock.
TEST_F(OutraEstacaoFilhosMDFe, BancoRecusaLinhasDeManifestoAutorizadoForaDaTrava)
{
    Rascunho();
    Empresa().Executa(u"insert into xmlmdfe (codmdfe, status, idmdfe) values (%1, 'Autorizado', '%2')"_s.arg(CodMDFe)
                          .arg(kChaveOutraEstacao));
    const QString antes = Conteudo();
    Connection &conexao = Empresa().Conexao();
    const auto tenta = [&](const QString &sql) {
        Query q(&conexao);
        q.SetSQL(sql.arg(CodMDFe));
        try {
            q.ExecSQL();
            return QString();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    };
    // A session as the program's (the test's own statements mend rows as maintenance does).
    ASSERT_EQ(tenta(u"set programa_mdfe.escrita_de_manutencao = 'off'"_s), QString());
    for (const QString &sql : {u"delete from nfemdfe where codmdfe = %1"_s,
                               u"insert into ufspercurso (codmdfe, uf) values (%1, 'PR')"_s,
                               u"update cnpjcpfmdfe set cpfcnpj = '1' where codmdfe = %1"_s,
                               u"update mdfe set qtdnfe = 0, pesobruto = 0 where codmdfe = %1"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_TRUE(tenta(sql).contains(u"não é mais um rascunho que possa ser alterado"_s));
    }
    EXPECT_EQ(Conteudo(), antes);
    {
        TravaSessao trava(conexao, TqxMDFe::kClasseTravaMDFe, CodMDFe);
        ASSERT_TRUE(trava.Tentar());
        EXPECT_EQ(tenta(u"insert into condutornomdfe (codmdfe) values (%1)"_s), QString());
    }
    EXPECT_EQ(Inteiro(u"select count(*) from condutornomdfe where codmdfe = %1"_s.arg(CodMDFe)), 1);
    EXPECT_FALSE(tenta(u"insert into condutornomdfe (codmdfe) values (%1)"_s).isEmpty()) << "a trava foi devolvida";
    EXPECT_EQ(tenta(u"set programa_mdfe.escrita_de_manutencao = 'on'"_s), QString());
}
} // namespace
