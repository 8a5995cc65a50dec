/*
 * Turns a CEP, or a city with its UF, into coordinates, and a city into a CEP, by HTTP GETs to
 * configurable services. Each lookup reduces its input to a key, looks in its own map of
 * CachesGeocode and goes to the network through HttpGetGeocode only when the map has no usable
 * entry. HttpGetGeocode takes the settings, waits its turn and turns an exception into false plus
 * a text, so the lookups branch on a bool. Caches, settings and the time of the last request are
 * function-local statics without a lock, so calls must not overlap between threads.
 */
#include "uGeocodeCEPRede.h"

#include "CiotExcecao.h"
#include "dbDMListaBancos.h"
#include "http/HttpCliente.h"
#include "ini/IniFile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <chrono>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
// An absent key means no stored answer yet, while a key with an empty value means the service was
// asked and had nothing. Keep the two apart, or known misses are asked for again.
struct TCachesGeocode
{
    QHash<QString, QString> cep;       // 8 digits -> "lat;lon", or empty for a miss
    QHash<QString, QString> cidade;    // city key -> "lat;lon", or empty for a miss
    QHash<QString, QString> cepCidade; // city key -> 8 digits, or empty
};

TCachesGeocode &CachesGeocode()
{
    static TCachesGeocode caches;
    return caches;
}

std::optional<TConfigGeocode> &ConfigGeocodeAtual()
{
    static std::optional<TConfigGeocode> config;
    return config;
}

const TConfigGeocode &ConfigGeocode()
{
    // Loaded on first use, so a configuration set earlier by DefineConfigGeocode keeps the file
    // from being read. The reference returned dies when ReiniciaCachesGeocode resets the optional.
    if (!ConfigGeocodeAtual())
        ConfigGeocodeAtual() = LerConfigGeocode();
    return *ConfigGeocodeAtual();
}

// Empty until the first request, which therefore goes out without a wait. The steady clock keeps
// the spacing right when the system time is changed.
std::optional<std::chrono::steady_clock::time_point> &UltimaRequisicaoGeocode()
{
    static std::optional<std::chrono::steady_clock::time_point> instante;
    return instante;
}

// Spaces and control characters off both ends.
QString AparaGeocode(const QString &texto)
{
    qsizetype ini = 0;
    qsizetype fim = texto.size();
    // Narrower than QString::trimmed, which also takes off Unicode spaces such as the no-break
    // space; here only codes up to 32 go.
    while (ini < fim && texto.at(ini).unicode() <= 32)
        ++ini;
    while (fim > ini && texto.at(fim - 1).unicode() <= 32)
        --fim;
    return texto.mid(ini, fim - ini);
}

// Only a to z become capitals; accented letters stay as they are.
QString MaiusculasAsciiGeocode(QString texto)
{
    for (QChar &c : texto) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return texto;
}

// " Santos " with "sp" gives "SANTOS|SP". Because accents are not folded, "São Paulo" and "SÃO
// PAULO" get different keys, which costs one more request but never mixes two cities.
QString ChaveCidadeGeocode(const QString &cidade, const QString &uf)
{
    return MaiusculasAsciiGeocode(AparaGeocode(cidade)) + u'|' + MaiusculasAsciiGeocode(AparaGeocode(uf));
}

// Keeps ASCII digits only, so "01310-100" becomes "01310100"; digits of other scripts are dropped.
QString DigitosGeocode(const QString &texto)
{
    QString digitos;
    for (const QChar c : texto) {
        if (c >= u'0' && c <= u'9')
            digitos += c;
    }
    return digitos;
}

double NumeroInvarianteGeocode(const QString &texto)
{
    bool ok = false;
    const double valor = AparaGeocode(texto).toDouble(&ok);
    return ok ? valor : 0.0;
}

// -23.5505 and -46.6333 become "-23.5505;-46.6333". Fifteen significant digits may drop the last
// bits of a double, so a cached answer can differ minutely from the first one.
QString TextoCoordenadasGeocode(double lat, double lon)
{
    return QString::number(lat, 'g', 15) + u';' + QString::number(lon, 'g', 15);
}

// A cached coordinate text, when usable.
bool LeCoordenadasGeocode(const QString &texto, double &lat, double &lon)
{
    // A position of -1 means no separator and 0 means no latitude; both are refused before lat and
    // lon are touched.
    const qsizetype pos = texto.indexOf(u';');
    if (pos < 1)
        return false;
    lat = NumeroInvarianteGeocode(texto.left(pos));
    lon = NumeroInvarianteGeocode(texto.mid(pos + 1));
    return lat != 0.0 || lon != 0.0;
}

// A JSON member as text: a string as it stands, a number in the invariant form.
QString MembroTextoGeocode(const QJsonObject &objeto, const QString &nome)
{
    // Coordinates are accepted both as JSON strings and as JSON numbers. A missing or other kind
    // of member gives empty text, which NumeroInvarianteGeocode then turns into 0.0.
    const QJsonValue v = objeto.value(nome);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return {};
}

// Percent-encoded as UTF-8 in the manner of a URL query: a blank becomes "+".
QString CodificaConsultaGeocode(const QString &texto)
{
    // A plus sign in the text is already "%2B" by then, so each "+" in the result stands for a
    // blank. BuscarCEPPorCidadeRede relies on this when it turns them back.
    return QString::fromLatin1(QUrl::toPercentEncoding(texto)).replace(u"%20"_s, u"+"_s);
}

// The path is expected to start with a slash, so those at the end of the base go: "host/" and
// "/api" give "host/api".
QString JuntaUrlGeocode(QString base, const QString &caminho)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + caminho;
}

TGeocodeResultado SucessoGeocode(double lat, double lon, TGeocodeFonte fonte)
{
    TGeocodeResultado r;
    r.Sucesso = true;
    r.Lat = lat;
    r.Lon = lon;
    r.Fonte = fonte;
    return r;
}

TGeocodeResultado FalhaGeocode(const QString &mensagem)
{
    TGeocodeResultado r;
    r.MensagemErro = mensagem;
    return r;
}

// Waits until the configured interval has passed since the previous request began.
void EsperaIntervaloGeocode()
{
    using namespace std::chrono;
    // A negative setting counts as no wait. With 1000 ms configured and the last request begun 300
    // ms ago, the calling thread sleeps for 700 ms.
    const auto intervalo = milliseconds(qMax(0, ConfigGeocode().IntervaloMinimoMs));
    auto &ultima = UltimaRequisicaoGeocode();
    if (ultima) {
        const auto passou = steady_clock::now() - *ultima;
        if (passou < intervalo)
            std::this_thread::sleep_for(intervalo - passou);
    }
    // Stamped after the sleep and before the request is sent, so the spacing runs from start to
    // start and a request that fails counts too.
    ultima = steady_clock::now();
}
} // namespace

TConfigGeocode LerConfigGeocode()
{
    TConfigGeocode c;
    IniFile ini;
    try {
        ini = IniFile(CaminhoArquivoConfiguracao());
    } catch (const Exception &) {
        // An unreadable file gives the defaults, as a missing one does.
    }
    const QString s = u"Geocodificacao"_s;
    c.UrlBrasilAPI = ini.ReadString(s, u"UrlBrasilAPI"_s, u"https://brasilapi.com.br"_s).trimmed();
    c.UrlNominatim = ini.ReadString(s, u"UrlNominatim"_s, u"https://nominatim.openstreetmap.org"_s).trimmed();
    c.UrlViaCEP = ini.ReadString(s, u"UrlViaCEP"_s, u"https://viacep.com.br"_s).trimmed();
    c.ArquivoCA = ini.ReadString(s, u"ArquivoCA"_s).trimmed();
    // The struct's own value serves as the default here. The two time-outs are not read from the
    // file and keep the values of the struct.
    c.IntervaloMinimoMs = ini.ReadInteger(s, u"IntervaloMs"_s, c.IntervaloMinimoMs);
    return c;
}

// The caches stay as they are, so answers from the previous services are still returned
// afterwards.
void DefineConfigGeocode(const TConfigGeocode &config)
{
    ConfigGeocodeAtual() = config;
}

// The time of the last request is forgotten as well, so the next request is not delayed.
void ReiniciaCachesGeocode()
{
    CachesGeocode() = {};
    ConfigGeocodeAtual().reset();
    UltimaRequisicaoGeocode().reset();
}

bool HttpGetGeocode(const QString &URL, QString &Corpo, QString &Erro)
{
    Corpo.clear();
    Erro.clear();
    try {
        // Inside the try, so a failure while loading the settings also ends as text in Erro.
        const TConfigGeocode &c = ConfigGeocode();
        THttpConfig config;
        config.TimeOutConexaoMs = c.TimeOutConexaoMs;
        config.TimeOutMs = c.TimeOutMs;
        config.ArquivoCA = c.ArquivoCA;
        config.Http11 = true;
        EsperaIntervaloGeocode();
        const THttpResposta r = HttpRequisicao(
            "GET", URL, {},
            {{"User-Agent", "PandrivelMDFe/CIOT-Geocode (tarvemo)"}, {"Accept", "application/json"}}, config, false);
        // Filled before the status is looked at, so the caller has the body of an error answer
        // too.
        Corpo = QString::fromUtf8(r.Corpo);
        if (r.Status >= 200 && r.Status <= 299)
            return true;
        Erro = u"HTTP %1: %2"_s.arg(r.Status).arg(r.TextoStatus);
        return false;
    } catch (...) {
        const TExcecaoCiot e = DescreveExcecaoCiot(std::current_exception());
        Erro = e.Classe + u": "_s + e.Mensagem;
        return false;
    }
}

TGeocodeResultado GeocodeCEP(const QString &CEP)
{
    const QString digitos = DigitosGeocode(CEP);
    // No request is made for a wrong length: a CEP that lost its leading zero, such as "1310100",
    // has 7 digits and is refused, not padded.
    if (digitos.size() != 8)
        return FalhaGeocode(u"CEP invalido (esperado 8 digitos)."_s);
    auto &cache = CachesGeocode().cep;
    if (const auto it = cache.constFind(digitos); it != cache.cend()) {
        if (it->isEmpty())
            return FalhaGeocode(u"CEP nao foi encontrado em consulta anterior."_s);
        double lat = 0, lon = 0;
        // An entry that can't be read as coordinates falls through to a new request, whose answer
        // replaces it.
        if (LeCoordenadasGeocode(*it, lat, lon))
            return SucessoGeocode(lat, lon, TGeocodeFonte::gfCepCache);
    }
    QString corpo, erro;
    // Returns without writing to the cache, so a network failure is tried again on the next call.
    if (!HttpGetGeocode(JuntaUrlGeocode(ConfigGeocode().UrlBrasilAPI, u"/api/cep/v2/"_s + digitos), corpo, erro))
        return FalhaGeocode(u"BrasilAPI: "_s + erro);

    const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8());
    double lat = 0, lon = 0;
    // The expected shape is location.coordinates.latitude and longitude. A level that is missing,
    // or a body that is not JSON, leaves both at 0 and ends as a miss.
    if (doc.isObject()) {
        const QJsonValue local = doc.object().value(u"location"_s);
        const QJsonValue coords = local.isObject() ? local.toObject().value(u"coordinates"_s) : QJsonValue();
        if (coords.isObject()) {
            lat = NumeroInvarianteGeocode(MembroTextoGeocode(coords.toObject(), u"latitude"_s));
            lon = NumeroInvarianteGeocode(MembroTextoGeocode(coords.toObject(), u"longitude"_s));
        }
    }
    // Both values must be non-zero, since 0 also stands for a missing or unreadable number.
    if (lat != 0.0 && lon != 0.0) {
        cache.insert(digitos, TextoCoordenadasGeocode(lat, lon));
        return SucessoGeocode(lat, lon, TGeocodeFonte::gfCepApi);
    }
    cache.insert(digitos, QString());
    return FalhaGeocode(u"BrasilAPI nao retornou coordenadas para o CEP "_s + digitos);
}

TGeocodeResultado GeocodeCidade(const QString &Cidade, const QString &UF)
{
    const QString cidade = AparaGeocode(Cidade);
    const QString uf = AparaGeocode(UF);
    if (cidade.isEmpty() || uf.isEmpty())
        return FalhaGeocode(u"Cidade e UF sao obrigatorios."_s);
    // The key folds case and outer blanks, while the query below sends the trimmed text as the
    // caller wrote it.
    const QString chave = ChaveCidadeGeocode(Cidade, UF);
    auto &cache = CachesGeocode().cidade;
    if (const auto it = cache.constFind(chave); it != cache.cend()) {
        if (it->isEmpty())
            return FalhaGeocode(u"Cidade nao encontrada em consulta anterior."_s);
        double lat = 0, lon = 0;
        if (LeCoordenadasGeocode(*it, lat, lon))
            return SucessoGeocode(lat, lon, TGeocodeFonte::gfCidadeCache);
    }
    QString corpo, erro;
    // The two-argument form of arg fills both markers in one pass. Chained calls could take the
    // start of an escape such as "%2B" in the city for the marker "%2".
    const QString caminho = u"/search?city=%1&state=%2&country=Brazil&format=json&limit=1"_s.arg(
        CodificaConsultaGeocode(cidade), CodificaConsultaGeocode(uf));
    if (!HttpGetGeocode(JuntaUrlGeocode(ConfigGeocode().UrlNominatim, caminho), corpo, erro))
        return FalhaGeocode(u"Nominatim: "_s + erro);

    const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8());
    double lat = 0, lon = 0;
    // An empty list is a valid answer for an unknown city: it leaves both at 0 and is kept as a
    // miss below.
    if (doc.isArray() && !doc.array().isEmpty() && doc.array().first().isObject()) {
        const QJsonObject primeiro = doc.array().first().toObject();
        lat = NumeroInvarianteGeocode(MembroTextoGeocode(primeiro, u"lat"_s));
        lon = NumeroInvarianteGeocode(MembroTextoGeocode(primeiro, u"lon"_s));
    }
    if (lat != 0.0 && lon != 0.0) {
        cache.insert(chave, TextoCoordenadasGeocode(lat, lon));
        return SucessoGeocode(lat, lon, TGeocodeFonte::gfCidadeApi);
    }
    cache.insert(chave, QString());
    return FalhaGeocode(u"Nominatim nao retornou coordenadas para "_s + Cidade + u'/' + UF);
}

TGeocodeResultado GeocodeCEPOuCidadeRede(const QString &CEP, const QString &Cidade, const QString &UF)
{
    // Also the reason reported when a CEP was given but does not have 8 digits, as GeocodeCEP is
    // not called then.
    QString textoCep = u"CEP nao informado."_s;
    if (DigitosGeocode(CEP).size() == 8) {
        const TGeocodeResultado r = GeocodeCEP(CEP);
        if (r.Sucesso)
            return r;
        textoCep = r.MensagemErro;
    }
    if (!AparaGeocode(Cidade).isEmpty() && !AparaGeocode(UF).isEmpty()) {
        TGeocodeResultado r = GeocodeCidade(Cidade, UF);
        // The city is tried after any kind of CEP failure, so the caller gets both reasons, joined
        // by " | ".
        if (!r.Sucesso)
            r.MensagemErro = textoCep + u" | "_s + r.MensagemErro;
        return r;
    }
    return FalhaGeocode(textoCep + u" | Cidade/UF tambem nao informados."_s);
}

QString BuscarCEPPorCidadeRede(const QString &Cidade, const QString &UF)
{
    const QString cidade = AparaGeocode(Cidade);
    const QString uf = AparaGeocode(UF);
    if (cidade.isEmpty() || uf.isEmpty())
        return {};
    const QString chave = ChaveCidadeGeocode(Cidade, UF);
    auto &cache = CachesGeocode().cepCidade;
    // May return an empty text, the mark of an earlier miss, without asking again.
    if (const auto it = cache.constFind(chave); it != cache.cend())
        return *it;

    // These values go into the path, where "+" is a literal plus, so blanks must be "%20" there.
    const QString ufCod = CodificaConsultaGeocode(uf).replace(u"+"_s, u"%20"_s);
    const QString cidadeCod = CodificaConsultaGeocode(cidade).replace(u"+"_s, u"%20"_s);
    QString cep;
    bool respondeu = false;
    // The path needs a street term after the city, so common words are tried until one brings a
    // CEP. The result is the CEP of the first street found. With 1000 ms between requests, four
    // tries take at least 3 seconds.
    for (const QString &palavra : {u"Rua"_s, u"Centro"_s, u"Avenida"_s, u"Praca"_s}) {
        QString corpo, erro;
        const QString caminho = u"/ws/%1/%2/%3/json/"_s.arg(ufCod, cidadeCod, palavra);
        if (!HttpGetGeocode(JuntaUrlGeocode(ConfigGeocode().UrlViaCEP, caminho), corpo, erro))
            continue;
        respondeu = true;
        const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8());
        if (!doc.isArray() || doc.array().isEmpty() || !doc.array().first().isObject())
            continue;
        const QJsonObject primeiro = doc.array().first().toObject();
        if (!primeiro.contains(u"cep"_s))
            continue;
        // Drops the hyphen, "11010-000" becoming "11010000"; the length is not checked.
        cep = DigitosGeocode(MembroTextoGeocode(primeiro, u"cep"_s));
        if (!cep.isEmpty())
            break;
    }
    // A miss is kept only when a service answered: after failed requests the next call asks again.
    if (!cep.isEmpty() || respondeu)
        cache.insert(chave, cep);
    return cep;
}

void InstalaGeocodificadorRede()
{
    DefineGeocodificador({.GeocodeCEPOuCidade = &GeocodeCEPOuCidadeRede, .BuscarCEPPorCidade = &BuscarCEPPorCidadeRede});
}
