/*
 * Drives the trip-leg editor through its widgets and checks the messages it raises, the texts it
 * shows and the leg it hands back. A test opens the editor with Abre, fills the fields, clicks or
 * presses a key, then reads result(), Trecho() and the texts a responder collected. The fixture
 * owns one editor at a time, so a test works on the latest one opened. Geocoded points come from
 * m_geo, which must be filled before the estimate is clicked.
 */
#include "CiotTelas.h"

#include "screens/uEditarTrechoCiot.h"

#include "DBLookupComboBoxC.h"
#include "PeloDisplay.h"
#include "UCarregando.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "uPesquisaPadrao.h"

#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

class EditarTrechoCiot : public CiotTelasTeste
{
protected:
    void TearDown() override
    {
        // The editor goes first, so that it never outlives what the base fixture set up.
        m_tela.reset();
        CiotTelasTeste::TearDown();
    }
    // Opens an editor on the given leg, or on a default one, and fills it before showing it.
    // Assigning m_tela destroys the previous editor, so a reference from an earlier call dangles
    // after the next one.
    TFEditarTrechoCiot &Abre(const TCiotOrigemDestinoItem &trecho = {})
    {
        m_tela = std::make_unique<TFEditarTrechoCiot>();
        m_tela->SetTrecho(trecho);
        m_tela->show();
        return *m_tela;
    }

    std::unique_ptr<TFEditarTrechoCiot> m_tela;
};

// An empty mensagem means that the leg must be accepted and the window closed; any other text must
// be the only message, with the window left open.
TEST_F(EditarTrechoCiot, ConfirmarAceitaOuRecusa)
{
    const QString origem = u"Informe a cidade OU o CEP OU Lat/Lon da origem."_s;
    const QString destino = u"Informe a cidade OU o CEP OU Lat/Lon do destino."_s;
    const QString distancia = u"Informe a distancia em km (use \"Estimar km\" se precisar)."_s;
    const int sp = Cidade(3550308);
    struct Caso
    {
        int cidadeOrigem;
        QString cepOrigem, latOrigem, lonOrigem;
        int cidadeDestino;
        QString cepDestino, latDestino, lonDestino, km, mensagem;
    };
    // An end is given by its city, its CEP or a pair of coordinates. The accepted rows mix comma
    // and dot decimals, a four-digit CEP and a padded distance. The refused ones have a latitude
    // alone, a latitude of 0 beside 0,5, which counts as missing, a longitude of abc, which reads
    // as 0, and lastly an empty or zero distance.
    const QList<Caso> casos = {
        {sp, {}, {}, {}, 0, {}, u"-22,9"_s, u"-43.2"_s, u"120"_s, {}},
        {0, u"01001-000"_s, {}, {}, 0, u"2001"_s, {}, {}, u" 7 "_s, {}},
        {0, {}, u"-23.5"_s, {}, 0, u"20010000"_s, {}, {}, u"120"_s, origem},
        {0, {}, u"0"_s, u"0,5"_s, sp, {}, {}, {}, u"120"_s, origem},
        {0, {}, u"-23.5"_s, u"-46.6"_s, 0, {}, {}, u"abc"_s, u"120"_s, destino},
        {sp, {}, {}, {}, sp, {}, {}, {}, {}, distancia},
        {sp, {}, {}, {}, sp, {}, {}, {}, u"0"_s, distancia},
    };
    for (const Caso &c : casos) {
        TFEditarTrechoCiot &t = Abre();
        if (c.cidadeOrigem > 0)
            t.dblcCidOrigem->SetKeyValue(c.cidadeOrigem);
        if (c.cidadeDestino > 0)
            t.dblcCidDestino->SetKeyValue(c.cidadeDestino);
        t.edtCepOrigem->setText(c.cepOrigem);
        t.edtLatOrigem->setText(c.latOrigem);
        t.edtLonOrigem->setText(c.lonOrigem);
        t.edtCepDestino->setText(c.cepDestino);
        t.edtLatDestino->setText(c.latDestino);
        t.edtLonDestino->setText(c.lonDestino);
        t.edtDistanciaKm->setText(c.km);
        // Declared inside the loop, so its texts belong to this case alone and can be compared as
        // a whole list.
        RespondedorTeste respondedor;
        t.btnConfirmar->click();
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(respondedor.Textos().isEmpty()) << respondedor.Textos().join(u'|').toStdString();
            EXPECT_EQ(t.result(), QDialog::Accepted);
            EXPECT_FALSE(t.isVisible());
        } else {
            EXPECT_EQ(respondedor.Textos(), QStringList{c.mensagem}) << c.km.toStdString();
            EXPECT_TRUE(t.isVisible());
        }
    }
    // The first case's leg: the city, no origin CEP, the destination's coordinates.
    Abre();
    m_tela->dblcCidOrigem->SetKeyValue(sp);
    m_tela->edtLatDestino->setText(u" -22,9 "_s);
    m_tela->edtLonDestino->setText(u"-43.2"_s);
    m_tela->edtDistanciaKm->setText(u"120"_s);
    m_tela->btnConfirmar->click();
    const TCiotOrigemDestinoItem &l = m_tela->Trecho();
    EXPECT_EQ(l.CodCidadeOrigem, sp);
    EXPECT_EQ(l.CepOrigem, QString());
    EXPECT_DOUBLE_EQ(l.LatDestino, -22.9);
    EXPECT_DOUBLE_EQ(l.LonDestino, -43.2);
    EXPECT_EQ(l.DistanciaKm, 120);
    // Choosing a city by its key fills CodCidadeOrigem only; the municipality code stays 0.
    EXPECT_EQ(l.CodMunOrigem, 0);
}

// SetTrecho turns stored values into field text: the CEP loses its hyphen, -23.5489 becomes
// -23,548900, and a coordinate of 0 leaves its field empty.
TEST_F(EditarTrechoCiot, MostraOTrechoComSeisCasas)
{
    const int rj = Cidade(3304557);
    TCiotOrigemDestinoItem trecho;
    trecho.CodCidadeOrigem = rj;
    trecho.CodMunOrigem = 3304557;
    trecho.CepOrigem = u"20010-000"_s;
    trecho.LatOrigem = -23.5489;
    trecho.LonOrigem = -46.6388;
    trecho.DistanciaKm = 42;
    // The same forms whatever the default locale.
    const QLocale anterior;
    // A default-built QLocale copies the current default, so anterior has to be taken before this
    // change. The fields are filled inside Abre, so the default can be restored as soon as it
    // returns.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TFEditarTrechoCiot &t = Abre(trecho);
    QLocale::setDefault(anterior);
    t.SetTituloEditar(3);
    EXPECT_EQ(t.lblTitulo->text(), u"Editar trecho 3"_s);
    EXPECT_EQ(t.windowTitle(), u"Trecho de viagem"_s);
    EXPECT_EQ(t.dblcCidOrigem->currentText(), u"Rio de Janeiro - RJ"_s);
    EXPECT_EQ(t.edtCepOrigem->text(), u"20010000"_s);
    EXPECT_EQ(t.edtLatOrigem->text(), u"-23,548900"_s);
    EXPECT_EQ(t.edtLonOrigem->text(), u"-46,638800"_s);
    EXPECT_EQ(t.edtLatDestino->text(), QString());
    EXPECT_EQ(t.edtDistanciaKm->text(), u"42"_s);

    // Reading accepts padding and either decimal sign; text that is no number gives 0, the same
    // value as a missing coordinate.
    EXPECT_DOUBLE_EQ(LeCoordenadaTrecho(u" -23,5489 "_s), LeCoordenadaTrecho(u"-23.5489"_s));
    EXPECT_DOUBLE_EQ(LeCoordenadaTrecho(u"x"_s), 0.0);
    EXPECT_EQ(TextoCoordenadaTrecho(0.5), u"0,500000"_s);
}

// One editor goes through a refusal, an estimate from typed points, one with a geocoded
// destination and a failed lookup, each step starting from the fields the one before left.
TEST_F(EditarTrechoCiot, EstimarKm)
{
    TFEditarTrechoCiot &t = Abre();
    // Exactly 100 km apart on a meridian.
    t.edtLatOrigem->setText(u"0"_s);
    t.edtLonOrigem->setText(u"0,5"_s);
    t.edtLatDestino->setText(u"1"_s);
    t.edtLonDestino->setText(u"0.5"_s);
    // The latitude of 0 counts as blank beside a filled longitude, so the origin is refused as
    // half informed.
    t.btnEstimarKm->click();
    EXPECT_EQ(m_respondedor.Textos(), QStringList{u"Origem: informe Latitude E Longitude juntas (ou deixe ambas em branco "
                                                  u"para usar CEP/cidade)."_s});

    // Distance along a meridian is proportional to the latitude difference, so 100 divided by the
    // length of one degree gives the degrees that make 100 km. Both latitudes are shifted by
    // 0,000001 because an origin of 0 would count as blank. Times 1.3, the result is 130.
    const double grau100 = 100.0 / DistanciaHaversineKm(0, 0, 1, 0);
    t.edtLatOrigem->setText(u"0,000001"_s);
    t.edtLatDestino->setText(QString::number(0.000001 + grau100, 'f', 12));
    t.btnEstimarKm->click();
    EXPECT_EQ(t.edtDistanciaKm->text(), u"130"_s);
    EXPECT_EQ(m_respondedor.Textos().last(),
              u"Distancia ESTIMADA: 130 km\r\n\r\nFonte das coordenadas:\r\n  Origem:  manual\r\n  Destino: manual\r\n\r\n"
              u"Calculo: linha reta entre as coordenadas x 1.3 (fator empirico de rota rodoviaria). PODE DIVERGIR da "
              u"distancia oficial que a ANTT usa para validar a operação.\r\n\r\nConsulte a distancia real do percurso "
              u"(Google Maps, rotas ANTT) e ajuste manualmente o valor se precisar de precisao."_s);

    // The destination from its city, geocoded; its coordinates stay empty.
    t.edtLatDestino->clear();
    t.edtLonDestino->clear();
    t.dblcCidDestino->SetKeyValue(Cidade(3304557));
    t.edtCepDestino->setText(u"2001"_s);
    // The table is keyed by city and state, while the recorded request also carries the CEP,
    // passed on as typed even with four digits.
    m_geo.coordenadas.insert(u"Rio de Janeiro|RJ"_s, {-22.9, -43.2});
    t.btnEstimarKm->click();
    EXPECT_EQ(m_geo.pedidos.last(), u"2001/Rio de Janeiro/RJ"_s);
    EXPECT_TRUE(m_respondedor.Textos().last().contains(u"  Destino: geocoding (CEP/cidade)\r\n"_s));
    EXPECT_EQ(t.edtDistanciaKm->text(),
              QString::number(EstimativaRodoviariaKm(DistanciaHaversineKm(0.000001, 0.5, -22.9, -43.2))));
    EXPECT_EQ(t.edtLatDestino->text(), QString());

    // A failure names its end; the distance stays and the waiting window is gone.
    const QString antes = t.edtDistanciaKm->text();
    t.edtLatOrigem->clear();
    t.edtLonOrigem->clear();
    // With no origin city chosen, the request holds only the CEP, hence 99999999// in the message.
    t.edtCepOrigem->setText(u"99999999"_s);
    t.btnEstimarKm->click();
    EXPECT_EQ(m_respondedor.Textos().last(), u"Origem: nada para 99999999//"_s);
    EXPECT_EQ(t.edtDistanciaKm->text(), antes);
    EXPECT_EQ(JanelaCarregando(), nullptr);
}

// The search buttons open the city register's search; a city registered after the editor
// opened is offered once the list is refreshed.
TEST_F(EditarTrechoCiot, PesquisaDeCidade)
{
    TFEditarTrechoCiot &t = Abre();
    // Inserted after Abre, so the list loaded on opening can't hold this city; its name in the
    // combo box proves the reload.
    const int nova =
        Valor(u"INSERT INTO cidade (codigomunicipio, nomecidade, uf) VALUES (9999999, 'Cidade Nova', 'SP') RETURNING "
              u"codcidade"_s)
            .toInt();
    // Builds the handler that plays the user in the search window. The code is captured by value
    // because the returned lambda outlives this call.
    const auto escolhe = [](int codigo) {
        return [codigo](TFPesquisaPadrao &pesquisa) {
            ASSERT_TRUE(pesquisa.DSPesquisa()->GetDataSet()->Locate(u"codcidade"_s, codigo));
            pesquisa.BtnConfirma()->click();
        };
    };
    EXPECT_EQ(AoAbrir<TFPesquisaPadrao>(escolhe(nova), [&] { t.btnPesqCidDestino->click(); }), 1);
    EXPECT_EQ(t.dblcCidDestino->currentText(), u"Cidade Nova - SP"_s);
    const int cwb = Cidade(4106902);
    EXPECT_EQ(AoAbrir<TFPesquisaPadrao>(escolhe(cwb), [&] { t.btnPesqCidOrigem->click(); }), 1);
    EXPECT_EQ(t.dblcCidOrigem->currentText(), u"Curitiba - PR"_s);
    t.edtDistanciaKm->setText(u"5"_s);
    t.btnConfirmar->click();
    // Different cities at the two ends would reveal a button that wrote to the wrong one.
    EXPECT_EQ(t.Trecho().CodCidadeOrigem, cwb);
    EXPECT_EQ(t.Trecho().CodCidadeDestino, nova);
}

// Enter typed in any field, as a display delivers it, confirms the leg; the search and estimate
// buttons beside the fields never take it.
TEST_F(EditarTrechoCiot, EnterConfirmaENuncaPesquisa)
{
    const int sp = Cidade(3550308);
    const QStringList campos = {u"dblcCidOrigem"_s, u"edtCepOrigem"_s,   u"edtLatOrigem"_s,
                                u"edtLonOrigem"_s,  u"dblcCidDestino"_s, u"edtCepDestino"_s,
                                u"edtLatDestino"_s, u"edtLonDestino"_s,  u"edtDistanciaKm"_s};
    for (const QString &campo : campos) {
        SCOPED_TRACE(campo.toStdString());
        // Confirming closes the editor, so each field gets a new one, already holding a valid leg.
        TFEditarTrechoCiot &t = Abre();
        t.dblcCidOrigem->SetKeyValue(sp);
        t.dblcCidDestino->SetKeyValue(sp);
        t.edtDistanciaKm->setText(u"120"_s);
        auto *controle = t.findChild<QWidget *>(campo);
        ASSERT_NE(controle, nullptr);
        // The handler closes any search that does open, so a misdirected Enter shows as a count
        // above 0.
        const int pesquisas = AoAbrir<TFPesquisaPadrao>([](TFPesquisaPadrao &pesquisa) { pesquisa.Fecha(); },
                                                        [&] { TeclaPelaJanela(*controle, Qt::Key_Return); });
        EXPECT_EQ(pesquisas, 0);
        EXPECT_EQ(t.result(), QDialog::Accepted);
        EXPECT_FALSE(t.isVisible());
        EXPECT_EQ(t.Trecho().DistanciaKm, 120);
    }
    EXPECT_TRUE(m_respondedor.Textos().isEmpty()) << m_respondedor.Textos().join(u'|').toStdString();
}

TEST_F(EditarTrechoCiot, SemListaDeCidadesOCepAindaServe)
{
    // With the table renamed, the city query made on opening fails; the editor must report it and
    // still open, with an empty list.
    Executa(u"ALTER TABLE cidade RENAME TO cidade_fora"_s);
    TFEditarTrechoCiot &t = Abre();
    ASSERT_FALSE(m_respondedor.Textos().isEmpty());
    EXPECT_TRUE(m_respondedor.Textos().last().startsWith(u"Falha ao carregar cidades: "_s));
    EXPECT_EQ(t.dblcCidOrigem->count(), 0);
    t.edtCepOrigem->setText(u"01001-000"_s);
    t.edtCepDestino->setText(u"20010000"_s);
    t.edtDistanciaKm->setText(u"430"_s);
    t.btnConfirmar->click();
    EXPECT_EQ(t.result(), QDialog::Accepted);
    // The CEP is kept as text without its hyphen, so the leading zero survives.
    EXPECT_EQ(t.Trecho().CepOrigem, u"01001000"_s);
}
} // namespace
