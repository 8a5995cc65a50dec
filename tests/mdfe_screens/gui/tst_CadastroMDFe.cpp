/*
 * Opens the manifest's register on a real database row and checks its tabs, required fields,
 * locking, masks and vehicle lookup. Each test prepares the row by SQL, then calls Abre, which
 * puts the dataset in edit and runs the test's function on the open screen; that function ends by
 * clicking Confirmar or Cancelar, and the table is read afterwards. The register and the child
 * modules share the manifest's data module, so tests change fields through that dataset and look
 * at the lists through their modules. Messages accumulate within a test, so checks use the last
 * one or skip those shown earlier.
 */
#include "FilhosMDFeTeste.h"
#include "TravaNasMensagens.h"

#include "UCadastroMDFe.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloMDFe.h"
#include "cFuncoesModuloModelo_Serie.h"
#include "cFuncoesModuloSeguro_MDFE.h"
#include "cFuncoesModuloVeiculoMDFe.h"
#include "cFuncoesModuloCondutor_No_MDFE.h"
#include "cFuncoesModulomdfe_infPag.h"
#include "cFuncoesModuloNFe_MDFe.h"
#include "cFuncoesModuloUFsPercurso.h"
#include "dbDMMDFe.h"

#include "DBEditC.h"
#include "DBLookupComboBoxC.h"
#include "db/Connection.h"
#include "motor/qxMDFe.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Builds on the base fixture a manifest complete enough to be confirmed, so a test only spoils or
// changes the part it is about.
class CadastroMDFeTest : public FilhosMDFeTest
{
protected:
    void SetUp() override
    {
        FilhosMDFeTest::SetUp();
        // ASSERT leaves only the function it is in, so a failed or skipped base SetUp has to be
        // noticed here before the manifest is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The list in braces needs a single pointer type; the NFe module is of a derived type,
        // hence the cast to the common base.
        for (TModuloFilho *m : {&cFuncoesModuloSeguro_MDFE::Modulo(), &cFuncoesModulomdfe_infPag::Modulo(),
                                &cFuncoesModuloCondutor_No_MDFE::Modulo(),
                                static_cast<TModuloFilho *>(&cFuncoesModuloNFe_MDFe::Modulo())})
            Usa(*m);
        // Registers the screen that ChamaCadastro opens; TearDown takes the registration back.
        cFuncoesCadastroMDFe::Registra();
        CodVeiculo = Inteiro(u"insert into veiculomdfe (placa) values ('ABC1D23') returning codveiculomdfe"_s);
        // The weight unit and the main product are required by the register, so without them
        // Confirmar would be stopped in every test. Number 7 is the one that the messages about
        // other workstations quote.
        Empresa().Executa(u"update mdfe set numerodfe = 7, datahoraemissao = now(), modalidade = 'Rodoviário', "
                          "uf = 'SP', localdedescarregamento = 'MG', codveiculomdfe = %1, undpesobruto = 'KG', "
                          "produtopredominante = 'Soja' where codmdfe = %2"_s.arg(CodVeiculo)
                              .arg(CodMDFe));
    }
    void TearDown() override
    {
        // An empty registration undoes the one made in SetUp, and the data modules are released
        // before the base fixture is taken down.
        cFuncoesModuloMDFe::RegistraCadastro({});
        cFuncoesModuloVeiculoMDFe::Modulo().LiberaDM();
        cFuncoesModuloMDFe::LiberaDM();
        FilhosMDFeTest::TearDown();
    }
    // Sets the issuer type in the two places the register reads it from. A null manifest string
    // becomes an SQL null, while an empty one is stored as empty text, so both forms of "not
    // filled in" can be tested.
    void TipoEmitente(const QString &manifesto, const QString &configuracao)
    {
        // Emptied first, so that the row inserted next is the only configuration there is.
        Empresa().Executa(u"delete from configuracaomdfe"_s);
        Empresa().Executa(u"insert into configuracaomdfe (tipoemitente) values ('%1')"_s.arg(configuracao));
        Empresa().Executa(u"update mdfe set tipoemitente = %1 where codmdfe = %2"_s.arg(
            manifesto.isNull() ? u"null"_s : u"'%1'"_s.arg(manifesto), QString::number(CodMDFe)));
    }
    DataSet &Tab() { return cFuncoesModuloMDFe::DM().TabMDFe; }
    // The manifest in edit on its register, with `acao` run on it.
    void Abre(const std::function<void(TFCadastroMDFe &)> &acao)
    {
        DataSet &tab = Tab();
        tab.Close();
        // The dataset was closed first, so that opening it runs the query with this key and loads
        // the fixture's manifest alone.
        tab.ParamByName(u"codmdfe"_s).SetAsInteger(CodMDFe);
        tab.Open();
        // The register works on the record as the caller left it, so the edit state is entered
        // before the screen is called.
        tab.Edit();
        bool rodou = false;
        NoModalFilho(
            u"FCadastroMDFe"_s, [&](QWidget &t) { acao(static_cast<TFCadastroMDFe &>(t)); }, &rodou);
        // The handler runs during this call, and acao has to close the screen itself through one
        // of its buttons.
        cFuncoesModuloMDFe::ChamaCadastro(nullptr);
        // A failure here ends only Abre, not the test that called it, whose later checks still
        // run.
        ASSERT_TRUE(rodou);
    }

    int CodVeiculo = 0;
};

// The issuer type decides which document tabs are shown: own cargo gives NF-e only, a transport
// service gives CT-e only, and any type not recognised gives both.
TEST_F(CadastroMDFeTest, AbasDeDocumentosPeloTipoDoEmitente)
{
    const QString prestador = u"Prestador de Serviço de Transporte"_s;
    const QString propria = u"Transportador de Carga Própria"_s;
    struct Caso
    {
        QString manifesto;
        QString configuracao;
        bool nfe;
        bool cte;
    };
    // The first two cases leave the manifest's type null or empty, so the configuration decides.
    // In the last one the lower-case text matches neither known type, and both tabs stay.
    const Caso casos[] = {
        {QString(), prestador, false, true}, {u""_s, propria, true, false},
        {QString(), u""_s, true, true},      {propria, prestador, true, false},        // the manifest's own type wins
        {prestador, propria, false, true},   {prestador.toLower(), u""_s, true, true}, // compared exactly
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE((c.manifesto + u" / "_s + c.configuracao).toStdString());
        TipoEmitente(c.manifesto, c.configuracao);
        Abre([&](TFCadastroMDFe &tela) {
            EXPECT_EQ(tela.PCDocumentos->isTabVisible(tela.PCDocumentos->indexOf(tela.TabNFE)), c.nfe);
            EXPECT_EQ(tela.PCDocumentos->isTabVisible(tela.PCDocumentos->indexOf(tela.TabCTe)), c.cte);
            // The NF-e tab is in front whenever it is visible; CT-e comes up first only when it
            // stands alone.
            EXPECT_EQ(tela.PCDocumentos->currentWidget(), c.nfe ? tela.TabNFE : tela.TabCTe);
            EXPECT_EQ(tela.PCPrincipal->currentWidget(), tela.TabCondutor);
            ClicaFilho(tela, u"BtnCancelar"_s);
        });
    }
}

// A child list exists only while its tab is in front. Changing tabs destroys the list left behind
// and creates the one entered, in the inner document tabs as well as the outer ones.
TEST_F(CadastroMDFeTest, SoAListaDaAbaVisivelExiste)
{
    TModuloFilho &condutor = cFuncoesModuloCondutor_No_MDFE::Modulo();
    TModuloFilho &nfe = cFuncoesModuloNFe_MDFe::Modulo();
    TModuloFilho &seguro = cFuncoesModuloSeguro_MDFE::Modulo();
    TModuloFilho &valores = cFuncoesModulomdfe_infPag::Modulo();
    Abre([&](TFCadastroMDFe &tela) {
        // Collected by a lambda called on the spot, so the list of captions can stay const. The
        // comparison fixes both the captions and their order.
        const QStringList abas = [&] {
            QStringList nomes;
            for (int i = 0; i < tela.PCPrincipal->count(); ++i)
                nomes << tela.PCPrincipal->tabText(i);
            return nomes;
        }();
        EXPECT_EQ(
            abas,
            QStringList({u"Condutor"_s, u"Veículo Reboque"_s, u"Rota"_s, u"Documentos"_s, u"Totalizadores"_s,
                         u"Contratantes"_s, u"Pedágio"_s, u"Informações Adicionais"_s, u"Seguro"_s, u"Valores"_s}));
        ASSERT_NE(condutor.Lista(), nullptr);
        EXPECT_EQ(condutor.Lista()->parentWidget(), tela.TabCondutor);
        // The list is tied to the manifest in two ways: by the parent key its rows are filtered on
        // and by the register's own data source.
        EXPECT_EQ(condutor.Lista()->CodigoPai, CodMDFe);
        EXPECT_EQ(condutor.Lista()->DSPai, tela.DSTabela());
        for (TModuloFilho *m : {&nfe, &seguro, &valores})
            EXPECT_EQ(m->Lista(), nullptr);

        // Watches the widget itself: the module's pointer alone would not show whether the old
        // list had been destroyed.
        QPointer<TFListaFilho> primeira = condutor.Lista();
        tela.PCPrincipal->setCurrentWidget(tela.TabSeguro);
        EXPECT_TRUE(primeira.isNull()) << "a lista da aba deixada é liberada";
        ASSERT_NE(seguro.Lista(), nullptr);
        EXPECT_EQ(seguro.Lista()->parentWidget(), tela.TabSeguro);

        tela.PCPrincipal->setCurrentWidget(tela.TabValores);
        EXPECT_EQ(seguro.Lista(), nullptr);
        ASSERT_NE(valores.Lista(), nullptr);
        EXPECT_EQ(valores.Lista()->parentWidget(), tela.TabValores);

        // Entering the documents tab also brings up the list of the inner tab that is current,
        // here NF-e.
        tela.PCPrincipal->setCurrentWidget(tela.TabDocumentos);
        EXPECT_EQ(valores.Lista(), nullptr);
        ASSERT_NE(nfe.Lista(), nullptr);
        EXPECT_EQ(nfe.Lista()->parentWidget(), tela.TabNFE);
        tela.PCDocumentos->setCurrentWidget(tela.TabCTe);
        EXPECT_EQ(nfe.Lista(), nullptr);
        tela.PCDocumentos->setCurrentWidget(tela.TabNFE);
        EXPECT_NE(nfe.Lista(), nullptr);
        ClicaFilho(tela, u"BtnCancelar"_s);
    });
    // Checked after Abre returns, that is, once the register has closed with the NF-e list still
    // open.
    for (TModuloFilho *m : {&condutor, &nfe, &seguro, &valores})
        EXPECT_EQ(m->Lista(), nullptr) << "fechar libera todas";
}

// Each required field is emptied in turn and Confirmar must name it, show its tab, put the focus
// there and write nothing.
TEST_F(CadastroMDFeTest, ObrigatoriosDosTotalizadoresBloqueiamAGravacao)
{
    struct Caso
    {
        QString campo;
        QString rotulo;
    };
    const Caso casos[] = {{u"undpesobruto"_s, u"UND. Peso"_s}, {u"produtopredominante"_s, u"Produto Predominante"_s}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.rotulo.toStdString());
        Abre([&](TFCadastroMDFe &tela) {
            Tab().FieldByName(c.campo).Clear();
            // A second, valid change: if any part of the record were saved despite the missing
            // field, this number would turn up in the table.
            Tab().FieldByName(u"nlacre"_s).SetAsInteger(3);
            // The field's tab is behind another one: the check brings it forward.
            tela.PCPrincipal->setCurrentWidget(tela.TabRota);
            ClicaFilho(tela, u"BtnConfirmar"_s);
            EXPECT_TRUE(tela.isVisible());
            ASSERT_FALSE(m_respondedor.Textos().isEmpty());
            EXPECT_EQ(m_respondedor.Textos().last(), c.rotulo + u" Não Informado"_s);
            EXPECT_EQ(tela.PCPrincipal->currentWidget(), tela.TabTotalizadores);
            ASSERT_NE(tela.focusWidget(), nullptr);
            // The focus is only required to be somewhere inside the tab, not on one particular
            // control.
            EXPECT_TRUE(tela.TabTotalizadores->isAncestorOf(tela.focusWidget()));
            ClicaFilho(tela, u"BtnCancelar"_s);
        });
        // The field was cleared in the dataset alone, so the table must still hold the value from
        // SetUp.
        EXPECT_FALSE(Valor(u"select %1 from mdfe where codmdfe = %2"_s.arg(c.campo).arg(CodMDFe)).isEmpty());
        EXPECT_EQ(Valor(u"select coalesce(nlacre, 0) from mdfe where codmdfe = %1"_s.arg(CodMDFe)), u"0"_s);
    }
}

// Another workstation transmits or renumbers the manifest while its register is open: "Confirmar"
// reads it again under its lock and writes nothing.
TEST_F(CadastroMDFeTest, ConfirmarDepoisDeOutraEstacaoTransmitirNaoGrava)
{
    const QString chave = u"35240311222333000181580010000000071000000071"_s;
    struct Caso
    {
        const char *nome;
        QString outraEstacao; // %1 the manifest, %2 the key
        QString mensagem;
    };
    // Each case is one statement run by the other workstation and the message it must cause. An
    // authorised manifest, a transmission with no answer, a new number, a changed route and a
    // deleted manifest each have their own text.
    const Caso casos[] = {
        {"autorizado",
         u"insert into xmlmdfe (codmdfe, status, idmdfe, numeroprotocolo, codigoretornoerro) values (%1, "
         u"'Autorizado', '%2', '135240000000001', 100)"_s,
         u"Não é Possível Alterar MDF-e Autorizado"_s},
        {"sem_resposta", u"insert into xmlmdfe (codmdfe, status, idmdfe) values (%1, '', '%2')"_s,
         u"Não é Possível Alterar MDF-e: a transmissão da chave "_s + chave
             + u" ficou sem resposta e a SEFAZ pode já tê-la autorizado.\r\nConsulte o MDF-e (Consultar) ou "
               "transmita-o de novo: se a SEFAZ não tiver a chave, ele poderá ser alterado; se a tiver, a "
               "autorização fica gravada."_s},
        {"renumerado", u"update mdfe set numerodfe = 8 where codmdfe = %1"_s,
         u"Outra estação alterou o MDF-e nº 7 enquanto a resposta era dada: agora ele é o MDF-e nº 8. Nada foi "
         u"feito; confira-o e tente de novo."_s},
        {"rascunho_editado", u"insert into ufspercurso (codmdfe, uf) values (%1, 'PR')"_s,
         u"Outra estação alterou o MDF-e nº 7 enquanto a resposta era dada: mudaram as UFs do percurso (agora 1). "
         u"Nada foi feito; confira-o e tente de novo."_s},
        // Last: the manifest goes.
        {"excluido", u"delete from mdfe where codmdfe = %1"_s,
         u"O MDF-e nº 7 não existe mais: outra estação o excluiu. Nada foi feito."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears what the previous case left: a manifest still numbered 8, or still marked as
        // authorised, would bring up the wrong message in the next round.
        Empresa().Executa(u"delete from xmlmdfe; delete from ufspercurso; update mdfe set numerodfe = 7, nlacre = null "
                          u"where codmdfe = %1"_s.arg(CodMDFe));
        Abre([&](TFCadastroMDFe &tela) {
            // The clerk's unsaved change, made before the other workstation writes; it must never
            // reach the table.
            Tab().FieldByName(u"nlacre"_s).SetAsInteger(3);
            // The key only where the case's statement names it.
            const QString sql = c.outraEstacao.arg(CodMDFe);
            // Calling arg on a string with no marker left makes Qt print a warning, so the key is
            // passed only to statements that have a place for it.
            Empresa().Executa(sql.contains(u"%2"_s) ? sql.arg(chave) : sql);
            ClicaFilho(tela, u"BtnConfirmar"_s);
            EXPECT_TRUE(tela.isVisible());
            ASSERT_FALSE(m_respondedor.Textos().isEmpty());
            EXPECT_EQ(m_respondedor.Textos().last(), c.mensagem);
            ClicaFilho(tela, u"BtnCancelar"_s);
        });
        // The reset above sets nlacre to null, so a single filled value would mean that this
        // Confirmar wrote.
        EXPECT_EQ(Inteiro(u"select count(*) from mdfe where nlacre is not null"_s), 0);
        EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'MDFe'"_s), 0);
    }
}

// The database refuses the register's "Confirmar": what the clerk reads shows once the manifest's
// lock is given back; the register stays open and nothing is written.
TEST_F(CadastroMDFeTest, ConfirmarRecusadoAvisaDepoisDeSoltarATrava)
{
    // Created after SetUp has done its own update of the manifest, which this trigger would have
    // refused as well.
    Empresa().Executa(u"CREATE FUNCTION recusa_gravacao() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'recusada'; "
                      u"END $$ LANGUAGE plpgsql; CREATE TRIGGER recusa_gravacao BEFORE UPDATE ON mdfe FOR EACH ROW "
                      u"EXECUTE FUNCTION recusa_gravacao()"_s);
    // A session is not blocked by locks it holds itself, so only a separate connection can tell
    // whether the manifest's lock is free.
    const std::unique_ptr<Connection> outra = cFuncoesModuloMDFe::DM().Conexao()->Clone();
    outra->Connect();
    QStringList livres;
    Abre([&](TFCadastroMDFe &tela) {
        Tab().FieldByName(u"nlacre"_s).SetAsInteger(3);
        const qsizetype antes = m_respondedor.Textos().size();
        // At each message shown from here on, the second connection tries to take the manifest's
        // lock, and the texts shown while it was free are gathered in livres.
        m_respondedor.AoPerguntar(TentaTravaNasMensagens(*outra, TqxMDFe::kClasseTravaMDFe, CodMDFe, livres));
        ClicaFilho(tela, u"BtnConfirmar"_s);
        // The hook is removed before Cancelar, so that only the messages of Confirmar are
        // compared.
        m_respondedor.AoPerguntar({});
        EXPECT_TRUE(tela.isVisible());
        const QStringList mostrados = m_respondedor.Textos().mid(antes);
        ASSERT_FALSE(mostrados.isEmpty());
        EXPECT_TRUE(mostrados.last().contains(u"recusada"_s)) << mostrados.last().toStdString();
        // Equal lists mean that the lock was free at every message: none was shown while other
        // workstations were kept waiting for the clerk to answer.
        EXPECT_EQ(livres, mostrados);
        ClicaFilho(tela, u"BtnCancelar"_s);
    });
    EXPECT_EQ(Inteiro(u"select count(*) from mdfe where nlacre is not null"_s), 0);
    EXPECT_EQ(Inteiro(u"select count(*) from historicoregistro where modulo = 'MDFe'"_s), 0);
}

// The clerk's own writes in the register's lists move the manifest it holds along: its
// "Confirmar" then writes.
TEST_F(CadastroMDFeTest, ListasDoProprioCadastroNaoBarramOConfirmar)
{
    // The route module is not among those prepared in SetUp, as only this test opens its list for
    // writing.
    Usa(cFuncoesModuloUFsPercurso::Modulo());
    Abre([&](TFCadastroMDFe &tela) {
        tela.PCPrincipal->setCurrentWidget(tela.TabRota);
        TModuloFilho &rota = cFuncoesModuloUFsPercurso::Modulo();
        ASSERT_NE(rota.Lista(), nullptr);
        // Two rows go into ufspercurso, the table whose change by another workstation stops
        // Confirmar. Made from the register's own list, they must not stop it, and the second must
        // pass like the first.
        for (const QString &uf : {u"GO"_s, u"PR"_s}) {
            bool rodou = false;
            NoModalFilho(
                u"FCadastroUFsPercurso"_s,
                [&](QWidget &t) {
                    rota.DM().Tab.FieldByName(u"uf"_s).SetAsString(uf);
                    ClicaFilho(t, u"BtnConfirmar"_s);
                },
                &rodou);
            rota.Lista()->BtnNovo()->click();
            EXPECT_TRUE(rodou);
        }
        // A change of the manifest's own, so that Confirmar has something to write besides the
        // child rows.
        Tab().FieldByName(u"nlacre"_s).SetAsInteger(3);
        ClicaFilho(tela, u"BtnConfirmar"_s);
        // A closed screen means that the save went through; on failure the messages shown are
        // printed to tell what held it back.
        EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u" // "_s).toStdString();
    });
    // Joins the states in key order with the seal number, so one text proves both writes: GO,PR
    // from the list and 3 from the register. Both %1 markers are filled by the single arg call.
    EXPECT_EQ(Valor(u"select string_agg(uf, ',' order by codufspercurso) || '|' || (select nlacre from mdfe where "
                    u"codmdfe = %1) from ufspercurso where codmdfe = %1"_s.arg(CodMDFe)),
              u"GO,PR|3"_s);
}

// An invalid document number is warned about when the field is left, but it is kept and can be
// saved.
TEST_F(CadastroMDFeTest, CnpjDoCiotInvalidoAvisaMasNaoImpedeAGravacao)
{
    Abre([&](TFCadastroMDFe &tela) {
        Tab().FieldByName(u"ciot_cnpjcpf"_s).SetAsString(u"11111111111111"_s);
        // Sent by hand, so the check made on leaving the field runs without depending on which
        // window really has the focus.
        QFocusEvent sai(QEvent::FocusOut);
        QCoreApplication::sendEvent(tela.edtCiotCnpjCpf, &sai);
        EXPECT_EQ(m_respondedor.Textos().size(), 1) << "o validador avisa";
        EXPECT_EQ(Tab().FieldByName(u"ciot_cnpjcpf"_s).AsString(), u"11111111111111"_s) << "o texto fica";
        ClicaFilho(tela, u"BtnConfirmar"_s);
        EXPECT_FALSE(tela.isVisible());
    });
    EXPECT_EQ(Valor(u"select ciot_cnpjcpf from mdfe where codmdfe = %1"_s.arg(CodMDFe)), u"11111111111111"_s);
    EXPECT_TRUE(m_respondedor.Textos().contains(u"Operação realizada com sucesso!"_s));
}
// Both CEPs are typed through the CEP mask and stored with the hyphen.
TEST_F(CadastroMDFeTest, CepsDigitadosPelaMascara)
{
    Abre([&](TFCadastroMDFe &tela) {
        tela.PCPrincipal->setCurrentWidget(tela.TabTotalizadores);
        // In the first text the letter is refused by the mask and the remaining digits fill it as
        // 80010-010. The second stops after five digits: the last three places are optional, so it
        // is stored as 30140- with the hyphen kept.
        const std::pair<QString, QString> ceps[] = {{u"cepcarregamento"_s, u"8a0010010"_s},
                                                    {u"cepdescarregamento"_s, u"30140"_s}};
        for (const auto &[campo, digitado] : ceps) {
            SCOPED_TRACE(campo.toStdString());
            auto *edit = tela.findChild<TDBEditC *>(u"edt"_s + campo);
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->EditMask(), u"00000\\-999;1;_"_s);
            edit->setFocus();
            // Typing in a masked field starts where the cursor is, so it is put on the first
            // place.
            edit->setCursorPosition(0);
            QTest::keyClicks(edit, digitado);
            // Leaving the field is what ends the typing; the event is sent directly so that it
            // happens for the last field too.
            QFocusEvent sai(QEvent::FocusOut);
            QCoreApplication::sendEvent(edit, &sai);
        }
        ClicaFilho(tela, u"BtnConfirmar"_s);
        EXPECT_FALSE(tela.isVisible());
    });
    EXPECT_EQ(Valor(u"select cepcarregamento || ' ' || cepdescarregamento from mdfe where codmdfe = %1"_s.arg(CodMDFe)),
              u"80010-010 30140-"_s);
}

// Saving the register moves the shared model-and-series selector to the one kept in the
// configuration as last used.
TEST_F(CadastroMDFeTest, GravarPoeOSeletorDaListaNoUltimoModeloSerie)
{
    const int primeiro = Inteiro(u"select min(codmodeloserie) from modeloserie"_s);
    // The newly inserted series gets its own key, apart from the lowest one, so the two positions
    // can be told apart.
    const int ultimo = Inteiro(u"insert into modeloserie (modelo, serie, subserie, numeroinicionf, notamanual) "
                               "values ('58', '9', '', 1, false) returning codmodeloserie"_s);
    Empresa().Executa(u"delete from configuracaomdfe"_s);
    Empresa().Executa(u"insert into configuracaomdfe (ultcodmodeloseriemdfe) values (%1)"_s.arg(ultimo));
    // The list's selector: the model-and-series lookup without a blank row.
    TDBLookupComboBoxC combo;
    cFuncoesModuloModelo_Serie::Lista(combo, QString(), false);
    DataSet &seletor = cFuncoesModuloModelo_Serie::Modulo().DM().QListaLoockup;
    ASSERT_TRUE(seletor.Active());
    // The selector starts on a different row; if it already stood on the expected one, the final
    // check would prove nothing.
    ASSERT_TRUE(seletor.Locate(u"codmodeloserie"_s, primeiro));
    Abre([&](TFCadastroMDFe &tela) { ClicaFilho(tela, u"BtnConfirmar"_s); });
    EXPECT_EQ(seletor.FieldByName(u"codmodeloserie"_s).AsInteger(), ultimo);
}

// Walks through the tabs and compares the screen's size and the confirm button's place with those
// measured at the start, so that no list created on the way can push the layout about.
TEST_F(CadastroMDFeTest, TrocarDeAbaNaoMudaOTamanhoNemOsBotoes)
{
    // A layout redone posts the redoing of the layouts around it: a few turns settle them all.
    const auto assenta = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    Abre([&](TFCadastroMDFe &tela) {
        assenta();
        auto *confirmar = tela.findChild<QPushButton *>(u"BtnConfirmar"_s);
        ASSERT_NE(confirmar, nullptr);
        const QSize tamanho = tela.size();
        // Measured in the screen's coordinates rather than the parent's, so a shift of any
        // container around the button shows up as well.
        const QRect botao(confirmar->mapTo(&tela, QPoint(0, 0)), confirmar->size());
        // Every tab twice, each inner document tab too: the lists are created anew each time.
        for (int volta = 0; volta < 2; ++volta) {
            for (int i = 0; i < tela.PCPrincipal->count(); ++i) {
                tela.PCPrincipal->setCurrentIndex(i);
                assenta();
                SCOPED_TRACE(tela.PCPrincipal->tabText(i).toStdString());
                EXPECT_EQ(tela.size(), tamanho);
                EXPECT_EQ(QRect(confirmar->mapTo(&tela, QPoint(0, 0)), confirmar->size()), botao);
            }
            tela.PCPrincipal->setCurrentWidget(tela.TabDocumentos);
            // CT-e comes first because NF-e is normally the inner tab already in front; going
            // there and back forces both changes.
            for (QWidget *documento : {tela.TabCTe, tela.TabNFE}) {
                tela.PCDocumentos->setCurrentWidget(documento);
                assenta();
                EXPECT_EQ(tela.size(), tamanho) << documento->objectName().toStdString();
            }
        }
        EXPECT_LE(tamanho.height(), 768) << "cabe numa tela de 1024 x 768";
        ClicaFilho(tela, u"BtnCancelar"_s);
    });
}

// The vehicle lookup must not pick a row by merely being opened: the field stays null until a row
// is really chosen, then keeps that choice.
TEST_F(CadastroMDFeTest, VeiculoTracaoMostraSoOQueFoiEscolhido)
{
    // SetUp gives the manifest a vehicle, so it is taken away to start with nothing chosen.
    Empresa().Executa(u"update mdfe set codveiculomdfe = null where codmdfe = %1"_s.arg(CodMDFe));
    Abre([&](TFCadastroMDFe &tela) {
        TDBLookupComboBoxC &veiculo = *tela.dblVeiculo;
        TField &campo = Tab().FieldByName(u"codveiculomdfe"_s);
        // The one vehicle from SetUp is the only row and there is no blank one, which is why the
        // chosen row is 0 further down.
        ASSERT_EQ(veiculo.count(), 1);
        // Taken in screen coordinates, the ones in which the geometry of the popup window is
        // given.
        const QRect caixa(veiculo.mapToGlobal(QPoint(0, 0)), veiculo.size());
        // Opens the list and returns its top-level window, after letting pending events run so
        // that its position is settled.
        auto abre = [&] {
            veiculo.setFocus();
            veiculo.showPopup();
            QCoreApplication::processEvents();
            return veiculo.view()->window();
        };
        // Opened with nothing chosen: no row is current and none sits over the box.
        QWidget *lista = abre();
        ASSERT_TRUE(lista->isVisible());
        EXPECT_FALSE(veiculo.view()->currentIndex().isValid());
        EXPECT_TRUE(veiculo.view()->selectionModel()->selectedIndexes().isEmpty());
        EXPECT_FALSE(lista->geometry().intersects(caixa)) << "a lista abre abaixo da caixa";
        // Enter on no row chooses nothing.
        QTest::keyClick(veiculo.view(), Qt::Key_Return);
        // Moving the focus away makes the lookup finish its edit, the moment when an unwanted
        // value could be written to the field.
        tela.edtCiotCnpjCpf->setFocus();
        EXPECT_EQ(veiculo.currentText(), QString());
        EXPECT_TRUE(campo.IsNull());
        // Closed without a choice: still nothing, shown or stored.
        abre();
        veiculo.hidePopup();
        tela.edtCiotCnpjCpf->setFocus();
        EXPECT_EQ(veiculo.currentIndex(), -1);
        EXPECT_TRUE(campo.IsNull());
        // Chosen, it stays after the focus leaves, and the list then opens on it.
        abre();
        // With no current row, Down goes to the first one and Enter then chooses it.
        QTest::keyClick(veiculo.view(), Qt::Key_Down);
        QTest::keyClick(veiculo.view(), Qt::Key_Return);
        tela.edtCiotCnpjCpf->setFocus();
        EXPECT_EQ(veiculo.currentText(), u"ABC1D23"_s);
        // The box shows the plate while the field holds the vehicle's key, so the two are checked
        // separately.
        EXPECT_EQ(campo.AsInteger(), CodVeiculo);
        abre();
        EXPECT_EQ(veiculo.view()->currentIndex().row(), 0);
        veiculo.hidePopup();
        // Opening the list again and closing it without a choice must leave the earlier choice in
        // place.
        EXPECT_EQ(campo.AsInteger(), CodVeiculo);
        ClicaFilho(tela, u"BtnConfirmar"_s);
    });
    EXPECT_EQ(Inteiro(u"select codveiculomdfe from mdfe where codmdfe = %1"_s.arg(CodMDFe)), CodVeiculo);
}
} // namespace
