/*
 * Dialog that edits one leg of a trip: its two ends and the distance between them. The leg is
 * copied in through SetTrecho, moved to the controls by FormShow at the first showing, and read
 * back into the same m_trecho by LeControles when the user confirms. Throughout, 0 stands for "not
 * given": no city, no coordinate, no distance. The estimate works on the controls alone, geocoding
 * an end without coordinates, and leaves its result in the distance field for the user to adjust.
 * Callers set the leg before showing the dialog and read it after acceptance.
 */
#include "uEditarTrechoCiot.h"

#include "Controller.Cidade.h"
#include "DBLookupComboBoxC.h"
#include "UCarregando.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCidade.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/uGeocodeCEP.h"
#include "uDM1.h"
#include "uModulos.h"
#include "util/Respondedor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Both city lists run this query. FormShow binds the combos to the column names codcidade and
// cidade_uf, so an alias changed here must change there too.
const QString kSqlCidadesTrecho =
    u"select c.codcidade, cast(c.nomecidade || ' - ' || c.uf as varchar(50)) as cidade_uf from cidade c "
    u"order by c.nomecidade, c.uf"_s;

void AvisaTrecho(const QString &texto)
{
    ExibeAlerta(texto, TTipoAlerta::TAPressioneESC);
}

// Code of the chosen city, or 0 when the key does not convert to an integer, as with an empty
// selection. PontoFaltandoTrecho and NomeUfCidadeCiot both treat a code below 1 as no city.
int ChaveCidadeTrecho(const TDBLookupComboBoxC &combo)
{
    bool ok = false;
    const int codigo = combo.KeyValue().toString().toInt(&ok);
    return ok ? codigo : 0;
}

// A maximo of 0 keeps QLineEdit's own default length limit.
QLineEdit *EditTrecho(QWidget *pai, const QString &nome, int maximo = 0)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (maximo > 0)
        e->setMaxLength(maximo);
    return e;
}

// A group of one end of the leg: city list with its search button, CEP, coordinates.
QGroupBox *GrupoPontoTrecho(QWidget *pai, const QString &titulo, TDBLookupComboBoxC *&cidade, QPushButton *&pesquisa,
                            QLineEdit *&cep, QLineEdit *&lat, QLineEdit *&lon, const QString &sufixo)
{
    // The widget parameters are references to the form's pointers, so this call is what fills
    // members such as dblcCidOrigem. The group owns the controls through Qt parenting.
    auto *grupo = new QGroupBox(titulo, pai);
    auto *g = new QGridLayout(grupo);
    cidade = new TDBLookupComboBoxC(grupo);
    cidade->setObjectName(u"dblcCid"_s + sufixo);
    pesquisa = new QPushButton(u"..."_s, grupo);
    pesquisa->setObjectName(u"btnPesqCid"_s + sufixo);
    // Keeps Enter for the form's default button instead of opening the city search.
    pesquisa->setAutoDefault(false);
    // Nine characters hold a CEP typed with its hyphen, such as 01310-100; LeControles passes the
    // text through SomenteDigitosCiot.
    cep = EditTrecho(grupo, u"edtCep"_s + sufixo, 9);
    lat = EditTrecho(grupo, u"edtLat"_s + sufixo);
    lat->setPlaceholderText(u"Lat ex: -23.548900"_s);
    lat->setToolTip(u"Lat ex: -23.548900"_s);
    lon = EditTrecho(grupo, u"edtLon"_s + sufixo);
    lon->setPlaceholderText(u"Lon ex: -46.638800"_s);
    lon->setToolTip(u"Lon ex: -46.638800"_s);
    g->addWidget(new QLabel(u"Cidade"_s, grupo), 0, 0);
    g->addWidget(cidade, 0, 1, 1, 2);
    g->addWidget(pesquisa, 0, 3);
    g->addWidget(new QLabel(u"CEP"_s, grupo), 1, 0);
    g->addWidget(cep, 1, 1);
    g->addWidget(new QLabel(u"Latitude / Longitude"_s, grupo), 2, 0);
    g->addWidget(lat, 2, 1);
    g->addWidget(lon, 2, 2);
    return grupo;
}

// One way of locating the point is enough: a city, a CEP, or both coordinates. With no city and no
// CEP, latitude -23.5 and longitude 0 still count as missing, because 0 means the field was empty
// or unreadable.
bool PontoFaltandoTrecho(int cidade, const QString &cep, double lat, double lon)
{
    return cidade < 1 && cep.trimmed().isEmpty() && (lat == 0.0 || lon == 0.0);
}
} // namespace

void NomeUfCidadeCiot(int codigo, QString &nome, QString &uf)
{
    // Cleared first so that every early exit or failure hands back two empty strings, never a
    // value left from an earlier call.
    nome.clear();
    uf.clear();
    if (codigo < 1)
        return;
    try {
        const auto cidade = ControllerCidade::Obter(codigo);
        // Name and UF are handed over together or not at all, so the caller never gets a city
        // without its state.
        if (cidade && cidade->Codcidade > 0 && !cidade->Nomecidade.trimmed().isEmpty()
            && !cidade->Uf.trimmed().isEmpty()) {
            nome = cidade->Nomecidade.trimmed();
            uf = cidade->Uf.trimmed();
        }
    } catch (...) {
        // the geocoder then has only the CEP
    }
}

double LeCoordenadaTrecho(const QString &texto)
{
    QString t = texto.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double valor = t.toDouble(&ok);
    return ok ? valor : 0.0;
}

QString TextoCoordenadaTrecho(double valor)
{
    if (valor == 0.0)
        return {};
    // For example, -23.5489 is shown as "-23,548900", which LeCoordenadaTrecho reads back to the
    // same value. Digits beyond the sixth decimal are rounded away when a leg is shown and
    // confirmed again.
    return QString::number(valor, 'f', 6).replace(u'.', u',');
}

TFEditarTrechoCiot::TFEditarTrechoCiot(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FEditarTrechoCiot"_s);
    setWindowTitle(u"Trecho de viagem"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setFixedSize(560, 358);
    // Gives the dialog a cleared leg to show when SetTrecho is not called, as when adding one.
    LimparTrecho(m_trecho);

    auto *v = new QVBoxLayout(this);
    lblTitulo = new QLabel(u"Trecho de viagem"_s, this);
    lblTitulo->setObjectName(u"lblTitulo"_s);
    v->addWidget(lblTitulo);
    v->addWidget(GrupoPontoTrecho(this, u"Origem"_s, dblcCidOrigem, btnPesqCidOrigem, edtCepOrigem, edtLatOrigem,
                                  edtLonOrigem, u"Origem"_s));
    v->addWidget(GrupoPontoTrecho(this, u"Destino"_s, dblcCidDestino, btnPesqCidDestino, edtCepDestino, edtLatDestino,
                                  edtLonDestino, u"Destino"_s));
    auto *linhaKm = new QHBoxLayout;
    linhaKm->addWidget(new QLabel(u"Distância (km)"_s, this));
    edtDistanciaKm = EditTrecho(this, u"edtDistanciaKm"_s);
    // Accepts digits or nothing, so no sign or decimal separator can be typed. The length is not
    // limited here; a number too large for int is handled in LeControles.
    edtDistanciaKm->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edtDistanciaKm));
    linhaKm->addWidget(edtDistanciaKm);
    btnEstimarKm = new QPushButton(u"Estimar km"_s, this);
    btnEstimarKm->setObjectName(u"btnEstimarKm"_s);
    btnEstimarKm->setAutoDefault(false);
    linhaKm->addWidget(btnEstimarKm);
    linhaKm->addStretch();
    v->addLayout(linhaKm);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    btnConfirmar = new QPushButton(u"Confirmar"_s, this);
    btnConfirmar->setObjectName(u"btnConfirmar"_s);
    btnConfirmar->setToolTip(u"F9"_s);
    btnCancelar = new QPushButton(u"Cancelar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    btnCancelar->setToolTip(u"F10"_s);
    // Enter confirms; no other button takes it, whichever control has the focus.
    btnConfirmar->setAutoDefault(false);
    btnConfirmar->setDefault(true);
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    v->addLayout(botoes);

    connect(btnConfirmar, &QPushButton::clicked, this, &TFEditarTrechoCiot::btnConfirmarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFEditarTrechoCiot::btnCancelarClick);
    connect(btnEstimarKm, &QPushButton::clicked, this, &TFEditarTrechoCiot::btnEstimarKmClick);
    connect(btnPesqCidOrigem, &QPushButton::clicked, this, &TFEditarTrechoCiot::btnPesqCidOrigemClick);
    connect(btnPesqCidDestino, &QPushButton::clicked, this, &TFEditarTrechoCiot::btnPesqCidDestinoClick);
}

// Members are destroyed before the QDialog base deletes its child widgets, so without this the
// combos would briefly outlive the DataSource objects they point to.
TFEditarTrechoCiot::~TFEditarTrechoCiot()
{
    // The lists let go of their sources before the sources go.
    dblcCidOrigem->SetListSource(nullptr);
    dblcCidDestino->SetListSource(nullptr);
}

// Copies the leg without touching the controls; FormShow does that once, so call this before the
// dialog is first shown.
void TFEditarTrechoCiot::SetTrecho(const TCiotOrigemDestinoItem &T)
{
    m_trecho = T;
}

void TFEditarTrechoCiot::SetTituloAdicionar()
{
    lblTitulo->setText(u"Adicionar trecho de viagem"_s);
}

void TFEditarTrechoCiot::SetTituloEditar(int NumeroDoTrecho)
{
    lblTitulo->setText(u"Editar trecho %1"_s.arg(NumeroDoTrecho));
}

void TFEditarTrechoCiot::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // A show event can come again, for instance after the window is restored; reloading then would
    // overwrite what the user has typed.
    if (!m_mostrado)
        FormShow();
}

void TFEditarTrechoCiot::FormShow()
{
    // Set before the loading, so a failed load is reported once and not repeated at the next show
    // event.
    m_mostrado = true;
    try {
        Connection *conexao = TDM1::GetConn();
        // Each end has its own query and source, so PesquisaCidade can refresh one list without
        // disturbing the other.
        m_qCidOrigem = std::make_unique<DataSet>(conexao);
        m_qCidDestino = std::make_unique<DataSet>(conexao);
        m_dsCidOrigem = std::make_unique<DataSource>();
        m_dsCidDestino = std::make_unique<DataSource>();
        for (DataSet *q : {m_qCidOrigem.get(), m_qCidDestino.get()}) {
            q->SetSQL(kSqlCidadesTrecho);
            q->Open();
        }
        m_dsCidOrigem->SetDataSet(m_qCidOrigem.get());
        m_dsCidDestino->SetDataSet(m_qCidDestino.get());
        const auto liga = [](TDBLookupComboBoxC *combo, DataSource *fonte) {
            combo->SetKeyField(u"codcidade"_s);
            combo->SetListField(u"cidade_uf"_s);
            combo->SetListSource(fonte);
        };
        liga(dblcCidOrigem, m_dsCidOrigem.get());
        liga(dblcCidDestino, m_dsCidDestino.get());
    } catch (...) {
        // A failed load does not close the dialog: the fields below are still filled, and an end
        // can be given by CEP or coordinates.
        AvisaTrecho(u"Falha ao carregar cidades: "_s + MensagemExcecao(std::current_exception()));
    }

    // The key is set after the list source is attached, so the combo has rows in which to find the
    // city. A code of 0 leaves it unselected.
    if (m_trecho.CodCidadeOrigem > 0)
        dblcCidOrigem->SetKeyValue(m_trecho.CodCidadeOrigem);
    if (m_trecho.CodCidadeDestino > 0)
        dblcCidDestino->SetKeyValue(m_trecho.CodCidadeDestino);
    edtCepOrigem->setText(SomenteDigitosCiot(m_trecho.CepOrigem));
    edtCepDestino->setText(SomenteDigitosCiot(m_trecho.CepDestino));
    edtLatOrigem->setText(TextoCoordenadaTrecho(m_trecho.LatOrigem));
    edtLonOrigem->setText(TextoCoordenadaTrecho(m_trecho.LonOrigem));
    edtLatDestino->setText(TextoCoordenadaTrecho(m_trecho.LatDestino));
    edtLonDestino->setText(TextoCoordenadaTrecho(m_trecho.LonDestino));
    edtDistanciaKm->setText(m_trecho.DistanciaKm > 0 ? QString::number(m_trecho.DistanciaKm) : QString());
}

// Overwrites the whole edited leg from the controls, before any validation. After a refused
// confirmation m_trecho therefore already holds the refused values, which is why it is read only
// after acceptance.
void TFEditarTrechoCiot::LeControles()
{
    m_trecho.CodCidadeOrigem = ChaveCidadeTrecho(*dblcCidOrigem);
    m_trecho.CodCidadeDestino = ChaveCidadeTrecho(*dblcCidDestino);
    m_trecho.CepOrigem = SomenteDigitosCiot(edtCepOrigem->text());
    m_trecho.CepDestino = SomenteDigitosCiot(edtCepDestino->text());
    m_trecho.LatOrigem = LeCoordenadaTrecho(edtLatOrigem->text());
    m_trecho.LonOrigem = LeCoordenadaTrecho(edtLonOrigem->text());
    m_trecho.LatDestino = LeCoordenadaTrecho(edtLatDestino->text());
    m_trecho.LonDestino = LeCoordenadaTrecho(edtLonDestino->text());
    bool ok = false;
    const int km = edtDistanciaKm->text().trimmed().toInt(&ok);
    // An empty field or a number beyond int, such as 99999999999, becomes 0 and is then refused by
    // btnConfirmarClick.
    m_trecho.DistanciaKm = ok ? km : 0;
    // Both codes are dropped on every read, so one that came in with the leg cannot survive a
    // change of its city or CEP.
    m_trecho.CodMunOrigem = 0;
    m_trecho.CodMunDestino = 0;
}

// Checks origin, destination and distance in that order. The first failure shows its message and
// leaves the dialog open.
void TFEditarTrechoCiot::btnConfirmarClick()
{
    LeControles();
    const TCiotOrigemDestinoItem &t = m_trecho;
    if (PontoFaltandoTrecho(t.CodCidadeOrigem, t.CepOrigem, t.LatOrigem, t.LonOrigem)) {
        AvisaTrecho(u"Informe a cidade OU o CEP OU Lat/Lon da origem."_s);
        return;
    }
    if (PontoFaltandoTrecho(t.CodCidadeDestino, t.CepDestino, t.LatDestino, t.LonDestino)) {
        AvisaTrecho(u"Informe a cidade OU o CEP OU Lat/Lon do destino."_s);
        return;
    }
    if (t.DistanciaKm <= 0) {
        AvisaTrecho(u"Informe a distancia em km (use \"Estimar km\" se precisar)."_s);
        return;
    }
    done(QDialog::Accepted);
}

void TFEditarTrechoCiot::btnCancelarClick()
{
    done(QDialog::Rejected);
}

void TFEditarTrechoCiot::btnEstimarKmClick()
{
    double latO = LeCoordenadaTrecho(edtLatOrigem->text());
    double lonO = LeCoordenadaTrecho(edtLonOrigem->text());
    double latD = LeCoordenadaTrecho(edtLatDestino->text());
    double lonD = LeCoordenadaTrecho(edtLonDestino->text());
    // Exactly one of the pair is filled. Refusing it here lets the geocoding step below take one
    // non-zero value as proof that both were given.
    if ((latO == 0.0) != (lonO == 0.0)) {
        AvisaTrecho(u"Origem: informe Latitude E Longitude juntas (ou deixe ambas em branco para usar CEP/cidade)."_s);
        return;
    }
    if ((latD == 0.0) != (lonD == 0.0)) {
        AvisaTrecho(u"Destino: informe Latitude E Longitude juntas (ou deixe ambas em branco para usar CEP/cidade)."_s);
        return;
    }
    QString fonteOrigem = u"manual"_s;
    QString fonteDestino = u"manual"_s;
    // From here each way out must end the wait display: a failed geocoding does it inside the
    // lambda, an exception in the catch, and success after the try.
    Carregando(TTipoCarregando::TCInicio);
    qint32 km = 0;
    try {
        // Geocodes one end whose coordinates were left empty; false after telling the user.
        const auto geocodifica = [](const QString &espera, const QString &rotulo, const TDBLookupComboBoxC &combo,
                                    const QLineEdit &cep, double &lat, double &lon, QString &fonte) {
            if (lat != 0.0 || lon != 0.0)
                return true;
            AtualizaTextoCarregando(espera);
            QString nome;
            QString uf;
            // When the city gives no name, both strings stay empty and the geocoder is called with
            // the CEP alone.
            NomeUfCidadeCiot(ChaveCidadeTrecho(combo), nome, uf);
            const TGeocodeResultado r = GeocodeCEPOuCidade(SomenteDigitosCiot(cep.text()), nome, uf);
            if (!r.Sucesso) {
                // Ended before the alert, so the wait display is not up while the user reads the
                // message. The caller then returns at once and does not end it again.
                Carregando(TTipoCarregando::TCFim);
                AvisaTrecho(rotulo + r.MensagemErro);
                return false;
            }
            lat = r.Lat;
            lon = r.Lon;
            fonte = u"geocoding (CEP/cidade)"_s;
            return true;
        };
        if (!geocodifica(u"Consultando coordenadas da origem..."_s, u"Origem: "_s, *dblcCidOrigem, *edtCepOrigem, latO,
                         lonO, fonteOrigem))
            return;
        if (!geocodifica(u"Consultando coordenadas do destino..."_s, u"Destino: "_s, *dblcCidDestino, *edtCepDestino,
                         latD, lonD, fonteDestino))
            return;
        // Both ends now have coordinates, typed or geocoded. The estimate replaces whatever
        // distance was in the field, but enters the leg only at confirmation.
        km = EstimativaRodoviariaKm(DistanciaHaversineKm(latO, lonO, latD, lonD));
        edtDistanciaKm->setText(QString::number(km));
    } catch (...) {
        Carregando(TTipoCarregando::TCFim);
        throw;
    }
    Carregando(TTipoCarregando::TCFim);
    // The distance takes %1 first; the two-argument arg then fills %2 and %3 in a single pass.
    AvisaTrecho(u"Distancia ESTIMADA: %1 km\r\n\r\nFonte das coordenadas:\r\n  Origem:  %2\r\n  Destino: %3\r\n\r\n"
                u"Calculo: linha reta entre as coordenadas x 1.3 (fator empirico de rota rodoviaria). PODE DIVERGIR da "
                u"distancia oficial que a ANTT usa para validar a operação.\r\n\r\nConsulte a distancia real do percurso "
                u"(Google Maps, rotas ANTT) e ajuste manualmente o valor se precisar de precisao."_s.arg(km)
                    .arg(fonteOrigem, fonteDestino));
}

void TFEditarTrechoCiot::btnPesqCidOrigemClick()
{
    // The query is null until FormShow has created it, and stays null if that failed earlier, for
    // example while getting the connection.
    if (m_qCidOrigem)
        PesquisaCidade(*dblcCidOrigem, *m_qCidOrigem);
}

void TFEditarTrechoCiot::btnPesqCidDestinoClick()
{
    if (m_qCidDestino)
        PesquisaCidade(*dblcCidDestino, *m_qCidDestino);
}

void TFEditarTrechoCiot::PesquisaCidade(TDBLookupComboBoxC &combo, DataSet &lista)
{
    const int codigo = cFuncoesModuloCidade::Modulo().Pesquisa();
    // No city was chosen, so the combo keeps its current selection.
    if (codigo <= 0)
        return;
    try {
        // Reloaded before the key is set, so a city registered since the list was opened can be
        // found in it. If the reload fails, the user is told and the key is still set.
        lista.Refresh();
    } catch (...) {
        AvisaTrecho(u"Falha ao carregar cidades: "_s + MensagemExcecao(std::current_exception()));
    }
    combo.SetKeyValue(codigo);
}
