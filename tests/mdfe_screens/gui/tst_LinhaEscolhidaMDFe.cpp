#include "ListaMDFeTeste.h"

namespace {

// The manifest the clerk chose in the grid stays the target of the next action across every
// reload; where it went, none is taken for it and the actions ask for one.
class LinhaEscolhidaMDFe : public ListaMDFeTest
{
protected:
    void Escolhe(TFListaMDFe &tela, int cod)
    {
        const QList<int> codigos = Codigos();
        ASSERT_TRUE(codigos.contains(cod));
        tela.DGLista()->setCurrentIndex(tela.DGLista()->model()->index(int(codigos.indexOf(cod)), 1));
    }
    // The chosen manifest, 0 when none; the grid shows the same.
    static int Escolhido(TFListaMDFe &tela)
    {
        const int cod = tela.CodMdfeSelecionado();
        const QModelIndex atual = tela.DGLista()->currentIndex();
        if (cod == 0) {
            EXPECT_FALSE(atual.isValid());
        } else {
            EXPECT_EQ(atual.row(), cFuncoesModuloMDFe::DM().QListaMDFe.RecNo() - 1);
        }
        return cod;
    }
};

TEST_F(LinhaEscolhidaMDFe, CadaAcaoMantemOManifestoEscolhido)
{
    const struct
    {
        const char *acao;
        std::function<void(TFListaMDFe &)> executa;
        QString feito; // what the engine was asked, of the chosen manifest
    } casos[] = {
        {"Transmitir", [](TFListaMDFe &t) { t.BitBtn9->click(); }, u"Transmitir %1 normal"_s},
        {"Consultar",
         [this](TFListaMDFe &t) {
             m_respondedor.RespondeCampo(QString(44, u'1'));
             t.BitBtn11->click();
         },
         u"Consultar %1 "_s + QString(44, u'1')},
        {"Cancelar",
         [this](TFListaMDFe &t) {
             m_respondedor.RespondeCampo(u"Carga desistida pelo cliente"_s);
             t.BitBtn15->click();
         },
         u"Cancelar %1 Carga desistida pelo cliente"_s},
        {"Encerrar",
         [](TFListaMDFe &t) {
             NoModalMDFe(u"FDadosEncerramento"_s, [](QWidget &w) {
                 auto &d = *qobject_cast<TFDadosEncerramento *>(&w);
                 d.edtData->setText(u"12/03/2026 18:30:00"_s);
                 d.BtnConfirmar()->click();
             });
             t.PngBitBtn1->click();
         },
         u"Encerrar %1 2026-03-12 18:30:00"_s},
        {"Incluir condutor",
         [this](TFListaMDFe &t) {
             Inteiro(u"insert into condutormdfe (nomecondutor, cpfcondutor) values ('Carlos Lima', '52998224725') "
                     u"returning codcondutor"_s);
             NoModalMDFe(u"FPesquisaCondutorMDFE"_s,
                         [](QWidget &w) { qobject_cast<TFPesquisaPadrao *>(&w)->BtnConfirmaClick(); });
             t.AdicionarCondutor1->trigger();
         },
         u"IncluirCondutor %1 Carlos Lima 52998224725"_s},
        {"Liberar documentos",
         [this](TFListaMDFe &t) {
             m_respondedor.Responde({true});
             t.LiberarDocumentos1->trigger();
         },
         {}},
        {"Cancelar o cadastro", [](TFListaMDFe &t) { cFuncoesModuloMDFe::Cancelar(t.DGLista()->GetDataSource()); },
         {}},
        {"Filtro", [](TFListaMDFe &t) { t.AplicaFiltros(); }, {}},
    };
    const auto corre = [&](const auto &c) {
        SCOPED_TRACE(c.acao);
        Empresa().Executa(u"delete from nfemdfe; delete from condutornomdfe; delete from condutormdfe; "
                          u"delete from mdfe"_s);
        Manifesto(1, u"2026-03-10 10:00:00"_s);
        const int escolhido = Manifesto(2, u"2026-03-11 10:00:00"_s);
        Manifesto(3, u"2026-03-12 10:00:00"_s);
        Empresa().Executa(u"insert into nfemdfe (codmdfe, chaveacesso) values (%1, 'a')"_s.arg(escolhido));
        TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
        ASSERT_NE(Codigos().first(), escolhido);
        ASSERT_NE(Codigos().last(), escolhido);
        Escolhe(tela, escolhido);
        ASSERT_EQ(Escolhido(tela), escolhido);
        // Another workstation records manifests meanwhile, before and after it.
        Manifesto(4, u"2026-03-09 10:00:00"_s);
        Manifesto(5, u"2026-03-13 10:00:00"_s);
        m_motor.acoes.clear();
        c.executa(tela);
        if (!c.feito.isEmpty()) {
            EXPECT_TRUE(m_motor.acoes.contains(c.feito.arg(escolhido))) << m_motor.acoes.join(u'|').toStdString();
        }
        EXPECT_EQ(Escolhido(tela), escolhido);
    };
    for (const auto &c : casos)
        corre(c);
}

TEST_F(LinhaEscolhidaMDFe, ManifestoQueSumiuNaoPassaAOutro)
{
    const int primeiro = Manifesto(1, u"2026-03-10 10:00:00"_s);
    const int escolhido = Manifesto(2, u"2026-03-11 10:00:00"_s);
    Manifesto(3, u"2026-03-12 10:00:00"_s);
    TFListaMDFe &tela = Lista(QDate(2026, 3, 1), QDate(2026, 3, 31));
    Escolhe(tela, escolhido);
    ASSERT_EQ(Escolhido(tela), escolhido);
    // Another workstation deletes it; the clerk's query of it reloads the list.
    Empresa().Executa(u"delete from mdfe where codmdfe = %1"_s.arg(escolhido));
    m_respondedor.RespondeCampo(QString(44, u'1'));
    tela.BitBtn11->click();
    EXPECT_EQ(Escolhido(tela), 0);
    m_motor.acoes.clear();
    const qsizetype antes = m_respondedor.Alertas().size();
    tela.BitBtn9->click();
    tela.BitBtn15->click();
    tela.BtnAlterarClick();
    tela.BtnApagarClick();
    EXPECT_EQ(m_respondedor.Textos().mid(antes), QStringList(4, u"Selecione um MDF-e."_s));
    EXPECT_TRUE(m_motor.acoes.isEmpty()) << m_motor.acoes.join(u'|').toStdString();
    tela.AplicaFiltros();
    EXPECT_EQ(Escolhido(tela), 0);

    // The clerk picks one: the next action goes there.
    Escolhe(tela, primeiro);
    EXPECT_EQ(Escolhido(tela), primeiro);
    tela.BitBtn9->click();
    EXPECT_TRUE(m_motor.acoes.contains(u"Transmitir %1 normal"_s.arg(primeiro))) << m_motor.acoes.join(u'|').toStdString();
}

} // namespace
