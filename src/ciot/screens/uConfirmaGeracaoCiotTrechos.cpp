/*
 * Keeps FTrechos, the list of origin-to-destination legs, as the single source the grid is drawn
 * from. MontaTrechosPadrao fills it by pairing loading places with destinations gathered from the
 * manifest's documents and unloading cities, but draws nothing, so MostraTrechos has to run
 * afterwards. The button handlers change the list first and then call MostraTrechos, which also
 * refreshes the validation panel. Grid row i stands for FTrechos[i], and the edit and remove
 * handlers rely on that to turn the current row into an index.
 */
#include "uConfirmaGeracaoCiot.h"

#include "Controller.Cidade.h"
#include "Controller.EmitenteDFe.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeMunCarrega.h"
#include "Controller.MdfeMunDescarga.h"
#include "UCarregando.h"
#include "db/Query.h"
#include "service/cFuncoesModuloCIOT.h"
#include "service/uGeocodeCEP.h"
#include "uDM1.h"
#include "uEditarTrechoCiot.h"
#include "util/Respondedor.h"

#include <QTableWidget>

// The trip legs of the confirmation screen: the default legs from the manifest, the grid, and
// adding, editing, removing and estimating legs.

using namespace Qt::StringLiterals;

namespace {
const QString kSemTrechos = u"(nenhum trecho - clique \"Adicionar trecho\")"_s;

bool IguaisTrechosConfirma(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void AvisaTrechosConfirma(const QString &texto)
{
    ExibeAlerta(texto, TTipoAlerta::TAPressioneESC);
}

// NULL reads as 0. Codes below 1 count as "no city" here, so an unmatched LEFT JOIN falls through
// to the next candidate city.
int InteiroConfirma(const Query &q, const QString &campo)
{
    const Field &f = q.FieldByName(campo);
    return f.IsNull() ? 0 : f.AsInteger();
}

QString TextoCampoConfirma(const Query &q, const QString &campo)
{
    const Field &f = q.FieldByName(campo);
    return f.IsNull() ? QString() : f.Value().toString();
}

// A CEP of 1 to 7 digits gets leading zeros up to 8.
QString CepOitoDigitosConfirma(const QString &cep)
{
    // An empty CEP must stay empty and not become "00000000", because callers test isEmpty() to
    // decide on a lookup. "1234567" becomes "01234567".
    return !cep.isEmpty() && cep.size() < 8 ? cep.rightJustified(8, u'0') : cep;
}

// One CEP of a city of the register (8 digits), or empty.
QString CepDaCidadeConfirma(qint32 codigo)
{
    if (codigo < 1)
        return {};
    // A failed lookup must not stop the legs from being built, so any exception only costs the
    // CEP.
    try {
        const auto cidade = ControllerCidade::Obter(codigo);
        if (cidade && cidade->Codcidade > 0 && !cidade->Nomecidade.trimmed().isEmpty()
            && !cidade->Uf.trimmed().isEmpty())
            return BuscarCEPPorCidade(cidade->Nomecidade.trimmed(), cidade->Uf.trimmed());
    } catch (...) {
        // the CEP stays empty
    }
    return {};
}

// One delivery city with the CEP to use for it; the list built from these holds each city once.
struct TDestinoDoc
{
    qint32 CodCidade = 0;
    QString Cep;
};

// Merges by city and keeps the order of first appearance. The first CEP that is not empty wins:
// adding (10, ""), (20, "A") and (10, "B") gives (10, "B"), (20, "A").
void JuntaDestinoConfirma(QList<TDestinoDoc> &destinos, qint32 cidade, const QString &cep)
{
    if (cidade < 1)
        return;
    for (TDestinoDoc &d : destinos) {
        if (d.CodCidade == cidade) {
            if (d.Cep.isEmpty() && !cep.isEmpty())
                d.Cep = cep;
            return;
        }
    }
    destinos.append({cidade, cep});
}

// Four decimals with a decimal comma, so -25.42841 shows as "-25,4284".
QString CoordenadaRotuloConfirma(double valor)
{
    return QString::number(valor, 'f', 4).replace(u'.', u',');
}
} // namespace

// Clears the list first, so each early return leaves no legs. Destinations are collected in order
// from the invoice rows, the transport document rows and the unloading cities, then crossed with
// the loading places. Exceptions from the queries are not caught here and reach the caller.
void TFConfirmaGeracaoCiot::MontaTrechosPadrao()
{
    FTrechos.clear();
    if (!IguaisTrechosConfirma(FTipoDoc, u"MDFe"_s) || FCodDoc <= 0)
        return;
    const auto mdfe = ControllerMdfe::Obter(FCodDoc);
    if (!mdfe || mdfe->Codmdfe <= 0)
        return;
    QString cepOrigem = SomenteDigitosCiot(mdfe->Cepcarregamento);
    // The issuer's CEP is the second choice, so the per-city lookup below runs only when both the
    // manifest and the issuer have none.
    if (cepOrigem.isEmpty()) {
        const auto emitente = ControllerEmitenteDFe::Obter(0);
        if (emitente)
            cepOrigem = SomenteDigitosCiot(emitente->Cep);
    }
    const auto locais = ControllerMdfeMunCarrega::Listar(mdfe->Codmdfe);
    if (locais->Count() == 0)
        return;
    // Each loading place takes its own city's CEP when the manifest gives none.
    QList<QString> cepsOrigem;
    // Filled in the order of locais, because the final loop pairs the two lists by index.
    for (const auto &local : *locais)
        cepsOrigem.append(cepOrigem.isEmpty() ? CepDaCidadeConfirma(local->Codcidade) : cepOrigem);

    // The manifest's unloading CEP is its unloading city's when it has only one; other cities
    // are looked up.
    const auto descargas = ControllerMdfeMunDescarga::Listar(mdfe->Codmdfe);
    // Ends as 0 when no unloading row has a city, as the city code when all rows agree, and as -1
    // when they differ: 10, 10 gives 10, while 10, 20 gives -1.
    qint32 cidadeDescarga = 0;
    for (const auto &d : *descargas) {
        if (d->Codcidade > 0 && cidadeDescarga > 0 && d->Codcidade != cidadeDescarga) {
            cidadeDescarga = -1;
            break;
        }
        if (d->Codcidade > 0)
            cidadeDescarga = d->Codcidade;
    }
    const QString cepDescarga = CepOitoDigitosConfirma(SomenteDigitosCiot(mdfe->Cepdescarregamento));
    // Callers pass only codes above 0, so the markers 0 and -1 never match and those cases go to
    // the city lookup.
    const auto cepDaCidade = [&](qint32 cidade) {
        return cidade == cidadeDescarga && !cepDescarga.isEmpty() ? cepDescarga : CepDaCidadeConfirma(cidade);
    };
    QList<TDestinoDoc> destinos;
    {
        Query q(TDM1::GetConn());
        // The LEFT JOINs keep invoice rows without a sale or client, whose city can still come
        // from the row itself. The client's delivery CEP goes before the main one, and NULLIF
        // makes an empty text count as missing.
        q.SetSQL(u"SELECT nm.codcidade AS codcidade_nfe,        c.codcidade AS codcidade_cliente,        "
                 u"c.entrega_codcidade,        COALESCE(NULLIF(c.entrega_cep, ''), NULLIF(c.cep, '')) AS cep_cliente "
                 u"FROM nfemdfe nm LEFT JOIN venda v ON v.codvenda = nm.codvenda LEFT JOIN cliente c ON c.codcliente = "
                 u"v.codcliente WHERE nm.codmdfe = :cod ORDER BY nm.codnfemdfe"_s);
        q.ParamByName(u"cod"_s).SetAsInteger(mdfe->Codmdfe);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            // The delivery city goes before the registered one, but both are only a fallback for
            // the city on the invoice row.
            qint32 cidadeCliente = InteiroConfirma(q, u"entrega_codcidade"_s);
            if (cidadeCliente < 1)
                cidadeCliente = InteiroConfirma(q, u"codcidade_cliente"_s);
            qint32 cidade = InteiroConfirma(q, u"codcidade_nfe"_s);
            if (cidade < 1)
                cidade = cidadeCliente;
            QString cep = CepOitoDigitosConfirma(SomenteDigitosCiot(TextoCampoConfirma(q, u"cep_cliente"_s)));
            if (cep.isEmpty() && cidade > 0)
                cep = cepDaCidade(cidade);
            JuntaDestinoConfirma(destinos, cidade, cep);
        }
    }
    {
        Query q(TDM1::GetConn());
        q.SetSQL(u"SELECT cm.codcidade AS codcidade_cte,        ct.codcidadefimprestacao,        ct.tiporecebedor,    "
                 u"    ct.codrecebedor,        pr.codcidade AS codcidade_recebedor,        pr.cep AS cep_recebedor,      "
                 u"  pd.codcidade AS codcidade_destinatario,        pd.cep AS cep_destinatario FROM ctemdfe cm LEFT JOIN "
                 u"cte ct ON ct.codcte = cm.codcte LEFT JOIN participante pr ON pr.codparticipante = ct.codrecebedor "
                 u"LEFT JOIN participante pd ON pd.codparticipante = ct.coddestinatario WHERE cm.codmdfe = :cod ORDER "
                 u"BY cm.codctemdfe"_s);
        q.ParamByName(u"cod"_s).SetAsInteger(mdfe->Codmdfe);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            // The receiver is the delivery party only when the document says so and a receiver
            // code exists; otherwise the recipient's city and CEP are used.
            const bool recebedor = IguaisTrechosConfirma(TextoCampoConfirma(q, u"tiporecebedor"_s), u"Com Recebedor"_s)
                && InteiroConfirma(q, u"codrecebedor"_s) > 0;
            const qint32 cidadeEntrega =
                InteiroConfirma(q, recebedor ? u"codcidade_recebedor"_s : u"codcidade_destinatario"_s);
            const QString cepEntrega =
                SomenteDigitosCiot(TextoCampoConfirma(q, recebedor ? u"cep_recebedor"_s : u"cep_destinatario"_s));
            // City by priority: the manifest's row for this document, then the end of the service,
            // then the delivery party. The CEP comes from the delivery party first and is looked
            // up by city only when that is empty.
            qint32 cidade = InteiroConfirma(q, u"codcidade_cte"_s);
            if (cidade < 1)
                cidade = InteiroConfirma(q, u"codcidadefimprestacao"_s);
            if (cidade < 1)
                cidade = cidadeEntrega;
            QString cep = CepOitoDigitosConfirma(cepEntrega);
            if (cep.isEmpty() && cidade > 0)
                cep = cepDaCidade(cidade);
            JuntaDestinoConfirma(destinos, cidade, cep);
        }
    }
    {
        // Adds the unloading cities that no document named. destinos is searched again for each
        // row, so a city repeated among the unloading rows is still added once.
        for (const auto &d : *descargas) {
            const qint32 cidade = d->Codcidade;
            if (cidade < 1)
                continue;
            bool achou = false;
            for (const TDestinoDoc &existente : std::as_const(destinos))
                achou = achou || existente.CodCidade == cidade;
            if (!achou)
                destinos.append({cidade, cepDaCidade(cidade)});
        }
    }
    if (destinos.isEmpty())
        return;
    // Every loading place is paired with every destination, loading place outermost: 2 loading
    // places and 3 destinations give 6 legs.
    for (int i = 0; i < locais->Count(); ++i) {
        for (const TDestinoDoc &d : std::as_const(destinos)) {
            TCiotOrigemDestinoItem t;
            LimparTrecho(t);
            t.CodCidadeOrigem = (*locais)[i]->Codcidade;
            t.CepOrigem = cepsOrigem.at(i);
            t.CodCidadeDestino = d.CodCidade;
            t.CepDestino = d.Cep;
            FTrechos.append(t);
        }
    }
}

// Returns "name/UF", an empty text when the code is below 1 or not found, or "#code" when the
// lookup throws. The caller's memoria also keeps empty and failed results, so a redraw queries
// each city at most once.
QString TFConfirmaGeracaoCiot::RotuloCidade(qint32 codigo, QHash<qint32, QString> &memoria) const
{
    if (codigo < 1)
        return {};
    if (memoria.contains(codigo))
        return memoria.value(codigo);
    QString rotulo;
    try {
        const auto cidade = ControllerCidade::Obter(codigo);
        if (cidade && cidade->Codcidade > 0)
            rotulo = cidade->Nomecidade.trimmed() + u'/' + cidade->Uf.trimmed();
    } catch (...) {
        rotulo = u"#"_s + QString::number(codigo);
    }
    memoria.insert(codigo, rotulo);
    return rotulo;
}

void TFConfirmaGeracaoCiot::MostraTrechos()
{
    sgTrechos->clearContents();
    // The placeholder takes a real row while FTrechos is empty, which is why edit and remove check
    // the row against the list size and not the row count.
    if (FTrechos.isEmpty()) {
        sgTrechos->setRowCount(1);
        sgTrechos->setItem(0, 1, new QTableWidgetItem(kSemTrechos));
        AtualizaValidacao();
        return;
    }
    QHash<qint32, QString> memoria;
    sgTrechos->setRowCount(FTrechos.size());
    for (int i = 0; i < FTrechos.size(); ++i) {
        const TCiotOrigemDestinoItem &t = FTrechos.at(i);
        QString origem = RotuloCidade(t.CodCidadeOrigem, memoria);
        // Legs located only by coordinates have no city label, so the coordinates are shown
        // instead; a latitude of 0 counts as not given.
        if (origem.isEmpty() && t.LatOrigem != 0.0)
            origem = u"(%1, %2)"_s.arg(CoordenadaRotuloConfirma(t.LatOrigem), CoordenadaRotuloConfirma(t.LonOrigem));
        QString destino = RotuloCidade(t.CodCidadeDestino, memoria);
        if (destino.isEmpty() && t.LatDestino != 0.0)
            destino =
                u"(%1, %2)"_s.arg(CoordenadaRotuloConfirma(t.LatDestino), CoordenadaRotuloConfirma(t.LonDestino));
        // The first cell is the 1-based number used in the messages and the edit title. A distance
        // below 1 km shows as "-".
        const QStringList celulas = {QString::number(i + 1), origem, t.CepOrigem, destino, t.CepDestino,
                                     t.DistanciaKm >= 1 ? QString::number(t.DistanciaKm) : u"-"_s};
        for (int c = 0; c < celulas.size(); ++c)
            sgTrechos->setItem(i, c, new QTableWidgetItem(celulas.at(c)));
    }
    AtualizaValidacao();
}

void TFConfirmaGeracaoCiot::btnAdicionarTrechoClick()
{
    // The editor starts from a cleared leg, and the list grows only if the dialog is accepted;
    // cancelling leaves the list and grid untouched.
    TCiotOrigemDestinoItem vazio;
    LimparTrecho(vazio);
    TFEditarTrechoCiot editor(this);
    editor.SetTrecho(vazio);
    editor.SetTituloAdicionar();
    if (editor.exec() == QDialog::Accepted) {
        FTrechos.append(editor.Trecho());
        MostraTrechos();
    }
}

void TFConfirmaGeracaoCiot::btnEditarTrechoClick()
{
    // currentRow() is -1 without a selection, giving n = 0. With the placeholder row selected n is
    // 1 but the list size is 0. Both end in the alert.
    const int n = sgTrechos->currentRow() + 1;
    if (n < 1 || n > FTrechos.size()) {
        AvisaTrechosConfirma(u"Selecione um trecho na grade para editar."_s);
        return;
    }
    TFEditarTrechoCiot editor(this);
    editor.SetTrecho(FTrechos.at(n - 1));
    editor.SetTituloEditar(n);
    if (editor.exec() == QDialog::Accepted) {
        FTrechos[n - 1] = editor.Trecho();
        MostraTrechos();
    }
}

void TFConfirmaGeracaoCiot::sgTrechosDblClick()
{
    btnEditarTrechoClick();
}

void TFConfirmaGeracaoCiot::btnRemoverTrechoClick()
{
    const int n = sgTrechos->currentRow() + 1;
    if (n < 1 || n > FTrechos.size()) {
        AvisaTrechosConfirma(u"Selecione um trecho na grade para remover."_s);
        return;
    }
    if (!ExibeAlerta(u"Remover o trecho %1?"_s.arg(n), TTipoAlerta::TASimNao))
        return;
    // Later legs move up, and the redraw renumbers them: after removing leg 2 of 3, the former leg
    // 3 becomes leg 2.
    FTrechos.removeAt(n - 1);
    MostraTrechos();
}

// Overwrites the distance of each leg whose two ends resolve, including a distance entered by
// hand; a leg that fails keeps its previous one. The geocoded points serve only the calculation
// and are not stored in the leg.
void TFConfirmaGeracaoCiot::btnEstimarKmTodosClick()
{
    if (FTrechos.isEmpty()) {
        AvisaTrechosConfirma(u"Nenhum trecho cadastrado."_s);
        return;
    }
    int estimados = 0;
    int falhas = 0;
    int origensManuais = 0;
    int origensGeo = 0;
    int destinosManuais = 0;
    int destinosGeo = 0;
    QString linhasFalha;
    Carregando(TTipoCarregando::TCInicio);
    try {
        // The point of one end: its coordinates when both are given, else geocoded.
        const auto ponto = [](qint32 cidade, const QString &cep, double lat, double lon, double &latUsada,
                              double &lonUsada, int &manuais, int &geo, QString &erro) {
            // Both coordinates must be nonzero to be used as given; otherwise the end is geocoded
            // from its CEP, city name and state. The counters advance per end, not per leg.
            if (lat != 0.0 && lon != 0.0) {
                latUsada = lat;
                lonUsada = lon;
                ++manuais;
                return true;
            }
            QString nome;
            QString uf;
            NomeUfCidadeCiot(cidade, nome, uf);
            const TGeocodeResultado r = GeocodeCEPOuCidade(cep, nome, uf);
            if (!r.Sucesso) {
                erro = r.MensagemErro;
                return false;
            }
            latUsada = r.Lat;
            lonUsada = r.Lon;
            ++geo;
            return true;
        };
        for (int i = 0; i < FTrechos.size(); ++i) {
            AtualizaTextoCarregando(u"Estimando trecho %1 de %2..."_s.arg(i + 1).arg(FTrechos.size()));
            TCiotOrigemDestinoItem &t = FTrechos[i];
            double latO = 0;
            double lonO = 0;
            double latD = 0;
            double lonD = 0;
            QString erro;
            if (!ponto(t.CodCidadeOrigem, t.CepOrigem, t.LatOrigem, t.LonOrigem, latO, lonO, origensManuais,
                       origensGeo, erro)) {
                // The error text goes in with the last arg(), so a "%" sequence inside it is not
                // taken for a placeholder.
                linhasFalha += u"Trecho %1 origem: %2\r\n"_s.arg(i + 1).arg(erro);
                ++falhas;
                // A leg counts as one failure at most, since its destination is not tried once the
                // origin fails. If only the destination of one leg in three fails, the summary
                // shows 3 origins, 2 destinations, 2 estimates and 1 failure.
                continue;
            }
            if (!ponto(t.CodCidadeDestino, t.CepDestino, t.LatDestino, t.LonDestino, latD, lonD, destinosManuais,
                       destinosGeo, erro)) {
                linhasFalha += u"Trecho %1 destino: %2\r\n"_s.arg(i + 1).arg(erro);
                ++falhas;
                continue;
            }
            // The great-circle distance is turned into a road estimate; with the factor of 1.3
            // named in the messages, 100 km in a straight line gives about 130 km.
            t.DistanciaKm = EstimativaRodoviariaKm(DistanciaHaversineKm(latO, lonO, latD, lonD));
            ++estimados;
        }
    } catch (...) {
        // The busy indicator has to be ended before the exception leaves. Legs before the failing
        // one already hold new distances, so the grid is redrawn to match the list.
        Carregando(TTipoCarregando::TCFim);
        MostraTrechos();
        throw;
    }
    Carregando(TTipoCarregando::TCFim);
    MostraTrechos();
    const QString resumo = u"Coordenadas usadas no calculo:\r\n  Origens:  %1 manual(is) + %2 via geocoding\r\n  "
                           u"Destinos: %3 manual(is) + %4 via geocoding"_s.arg(origensManuais)
                               .arg(origensGeo)
                               .arg(destinosManuais)
                               .arg(destinosGeo);
    if (falhas > 0) {
        // The two texts are passed in one arg() call, which replaces both in a single pass, so a
        // "%" sequence within either text stays as it is.
        AvisaTrechosConfirma(u"Distancias ESTIMADAS: %1 com sucesso, %2 falharam.\r\n\r\n%3\r\n\r\nOs valores sao linha reta "
                      u"entre coordenadas x 1.3 (fator empirico). PODEM DIVERGIR da distancia oficial que a ANTT usa "
                      u"para validar. Consulte o percurso real (Google Maps, rotas ANTT) e ajuste manualmente se "
                      u"precisar de precisao.\r\n\r\nFalhas:\r\n%4"_s.arg(estimados)
                          .arg(falhas)
                          .arg(resumo, linhasFalha));
    } else if (estimados > 0) {
        AvisaTrechosConfirma(u"Distancias ESTIMADAS para %1 trecho(s).\r\n\r\n%2\r\n\r\nOs valores sao linha reta entre "
                      u"coordenadas x 1.3 (fator empirico de rota rodoviaria). PODEM DIVERGIR da distancia oficial que "
                      u"a ANTT usa para validar a operação.\r\n\r\nConsulte o percurso real (Google Maps, rotas ANTT) "
                      u"e ajuste manualmente cada trecho se precisar de precisao."_s.arg(estimados)
                          .arg(resumo));
    }
}
