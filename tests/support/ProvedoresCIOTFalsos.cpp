/*
 * Answers requests as two freight services would, the eFrete one and the Pamcard one, from state
 * held in memory. Both constructors hand their server a handler that checks the shape of the
 * envelope, turns the body into an operation or a set of pairs, and builds the answer from what
 * earlier requests left behind. A mutex guards that state, since tests read it and script answers
 * while the server handles requests. Scripted results and dropped answers must be set before the
 * request they are meant for. A last function writes the service list that points a client at
 * these addresses.
 */
#include "ProvedoresCIOTFalsos.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Used both to build the answers of the two services and to check the namespace of incoming eFrete
// envelopes, so a change here alters what is accepted as well as what is sent.
const QByteArray kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

TRespostaFalsa Xml(const QByteArray &corpo, int status)
{
    TRespostaFalsa r;
    r.Status = status;
    r.ContentType = "text/xml; charset=utf-8";
    r.Corpo = corpo;
    return r;
}

// The text of the first element of that name (any prefix) in the body; empty when absent.
QString Elemento(const QString &texto, const QString &nome)
{
    // The name is escaped, so a dot in it is literal, and the lazy group stops at the first
    // closing tag. The opening tag must carry no attributes: "<a:Id>7</a:Id>" gives "7", while
    // "<Id x='1'>7</Id>" does not match. The text comes back as written, with entities left
    // undecoded.
    const QRegularExpression re(u"<(?:\\w+:)?"_s + QRegularExpression::escape(nome) + u">(.*?)</(?:\\w+:)?"_s
                                    + QRegularExpression::escape(nome) + u'>',
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(texto);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

// ---- eFrete ------------------------------------------------------------------------------------

TEFreteFalso::TEFreteFalso(const TServidorSoapFalso::TOpcoes &opcoes) : m_servidor(opcoes)
{
    // The handler keeps a pointer to this object. The mutex member makes the class impossible to
    // copy, so the pointer holds for as long as the server does.
    m_servidor.SetTratador([this](const TRequisicaoRecebida &r) { return Atender(r); });
}

QString TEFreteFalso::Url(const QString &servico) const
{
    // The same path form is written by EscreverIniServicosCIOT, so "PefV2" gives
    // "/efrete/PefV2.asmx" in both places.
    return m_servidor.Url(u"/efrete/"_s + servico + u".asmx"_s);
}

void TEFreteFalso::Resultado(const QByteArray &operacao, const QByteArray &conteudo)
{
    // Results queue up per operation and are used in the order given. A request answered from here
    // skips Registrar, so it neither adds nor changes a kept operation.
    std::lock_guard trava(m_mutex);
    m_resultados[operacao].push_back(conteudo);
}

QByteArray TEFreteFalso::Sucesso(const QByteArray &mais)
{
    // The extra content goes in unescaped, so it must already be well-formed XML.
    return "<Versao>1</Versao><Sucesso>true</Sucesso>" + mais;
}

QByteArray TEFreteFalso::Recusa(const QByteArray &mensagem, const QByteArray &codigo)
{
    // A refusal is ordinary result content: Atender wraps it with status 200, unlike Fault, which
    // travels with 500. A client has to read Sucesso to tell the two outcomes apart.
    return "<Versao>1</Versao><Sucesso>false</Sucesso><Excecao><Mensagem>" + mensagem + "</Mensagem><Codigo>" + codigo
        + "</Codigo></Excecao>";
}

TRespostaFalsa TEFreteFalso::Envelope(const QByteArray &corpoDoBody, int status)
{
    return Xml("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + kSoap11
                   + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>" + corpoDoBody
                   + "</soap:Body></soap:Envelope>",
               status);
}

TRespostaFalsa TEFreteFalso::Fault(const QByteArray &motivo)
{
    // Pamcard's handler uses this same fault for requests it cannot read.
    return Envelope(
        "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>" + motivo + "</faultstring></soap:Fault>", 500);
}

TRespostaFalsa TEFreteFalso::Atender(const TRequisicaoRecebida &r)
{
    // Testing only the start of the content type lets a charset parameter follow it. A missing
    // header reads as empty and ends in the fault.
    if (r.Metodo != "POST" || !r.Cabecalhos.value("content-type").startsWith("text/xml"))
        return Fault("Tipo de conteudo invalido");
    const QByteArray acao = r.Cabecalhos.value("soapaction");
    // Three characters are the least that can hold two quotes and something between them, which
    // keeps the slice below from working on a lone quote.
    if (acao.size() < 3 || !acao.startsWith('"') || !acao.endsWith('"'))
        return Fault("SOAPAction ausente");
    // The quotes come off and the last segment remains: "root/efrete/Login" gives "Login". An
    // action that ends in a slash gives an empty name, which is refused further down.
    const QString operacao = QString::fromUtf8(acao.mid(1, acao.size() - 2)).section(u'/', -1);
    const QString corpo = QString::fromUtf8(r.Corpo);
    // These are literal text checks, so the prefix must be exactly "soap", the Envelope tag must
    // have attributes and the Body tag none.
    if (!corpo.contains(u"<soap:Envelope "_s) || !corpo.contains(u"xmlns:soap=\""_s + QString::fromUtf8(kSoap11))
        || !corpo.contains(u"<soap:Body>"_s))
        return Fault("Envelope invalido");
    // The operation element must follow the Body tag directly, without white space. The closing
    // character class keeps a short name from matching a longer one: "Obter" does not match
    // "<ObterCodigo>".
    const QRegularExpression elemento(u"<soap:Body><(?:\\w+:)?"_s + QRegularExpression::escape(operacao)
                                      + u"[\\s/>]"_s);
    if (operacao.isEmpty() || !elemento.match(corpo).hasMatch())
        return Fault("Operacao nao encontrada no corpo");

    QByteArray conteudo;
    bool perder = false;
    {
        // One lock covers the queue, the kept operations and the drop counter, so a request takes
        // effect as a unit and Operacoes cannot see it half done.
        std::lock_guard trava(m_mutex);
        auto it = m_resultados.find(operacao.toUtf8());
        if (it != m_resultados.end() && !it->empty()) {
            conteudo = it->front();
            it->pop_front();
        } else {
            // An empty return means Registrar has nothing of its own to say, and the plain success
            // stands in for it.
            conteudo = Registrar(operacao, corpo);
            if (conteudo.isEmpty())
                conteudo = Sucesso();
        }
        // The counter is looked at after the request has been handled, so its effect stays
        // although the client gets no answer. That is the case a client must recover from by
        // asking again for the identifier it sent.
        if (int &n = m_perder[operacao.toUtf8()]; n > 0) {
            --n;
            perder = true;
        }
    }
    if (perder)
        return TRespostaFalsa::Queda();
    const QByteArray op = operacao.toUtf8();
    // The namespace is built on the same root that EscreverIniServicosCIOT writes as
    // eFreteNamespace, so a client that reads that list finds matching names.
    return Envelope("<" + op + "Response xmlns=\"" + kEFreteRaizTeste.toUtf8() + "/efrete\"><" + op + "Result>"
                    + conteudo + "</" + op + "Result></" + op + "Response>");
}

void TEFreteFalso::PerderResposta(const QByteArray &operacao)
{
    std::lock_guard trava(m_mutex);
    // Calls add up: two calls drop the answers of the next two requests of the operation.
    ++m_perder[operacao];
}

QMap<QString, TEFreteFalso::TOperacao> TEFreteFalso::Operacoes() const
{
    std::lock_guard trava(m_mutex);
    // The caller gets a copy taken under the lock, so later requests do not change what a test is
    // looking at.
    return m_operacoes;
}

// The caller must hold m_mutex: this reads and changes m_operacoes, and locking again here would
// deadlock because the mutex is not recursive. Additions and code requests go by client
// identifier, the rest by CIOT number.
QByteArray TEFreteFalso::Registrar(const QString &operacao, const QString &corpo)
{
    const auto numero = [](const QString &ciot) {
        return "<CodigoIdentificacaoOperacao>" + ciot.toUtf8() + "</CodigoIdentificacaoOperacao>";
    };
    if (operacao == u"AdicionarOperacaoTransporte"_s) {
        const QString id = Elemento(corpo, u"IdOperacaoCliente"_s);
        if (id.isEmpty())
            return Recusa("IdOperacaoCliente obrigatorio", "1");
        if (m_operacoes.contains(id))
            return Recusa("Operacao ja cadastrada: " + id.toUtf8(), "2");
        // Operations are not removed from the map, so its size plus one gives a fresh number: the
        // first is 987654320001, the second 987654320002.
        const QString ciot = u"98765432%1"_s.arg(m_operacoes.size() + 1, 4, 10, QChar(u'0'));
        TOperacao nova;
        nova.IdCliente = id;
        nova.Ciot = ciot;
        m_operacoes.insert(id, nova);
        return Sucesso(numero(ciot));
    }
    if (operacao == u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s) {
        // An empty identifier is refused on addition, so a request that brings none finds nothing
        // here and gets code 3.
        const auto it = m_operacoes.constFind(Elemento(corpo, u"IdOperacaoCliente"_s));
        if (it == m_operacoes.cend())
            return Recusa("Operacao nao encontrada", "3");
        // The order of the tests does not matter, since a cancelled operation cannot be closed nor
        // a closed one cancelled.
        const QByteArray estado = it->Cancelada ? "Cancelado" : it->Encerrada ? "Encerrado" : "EmViagem";
        return Sucesso(numero(it->Ciot) + "<EstadoCiot>" + estado + "</EstadoCiot>");
    }
    const QString ciot = Elemento(corpo, u"CodigoIdentificacaoOperacao"_s);
    // The map is keyed by client identifier, so a CIOT number needs a scan. The loop variable is a
    // reference because the flags are set on the kept operation itself.
    for (TOperacao &op : m_operacoes) {
        if (ciot.isEmpty() || op.Ciot != ciot)
            continue;
        // A CIOT no longer in effect is not changed again.
        const bool muda = operacao == u"CancelarOperacaoTransporte"_s || operacao == u"EncerrarOperacaoTransporte"_s;
        // Only cancellation and closure are stopped by an earlier one; a retification is accepted
        // in whatever state the operation is.
        if (muda && op.Cancelada)
            return Recusa("Operacao ja cancelada", "4");
        if (muda && op.Encerrada)
            return Recusa("Operacao ja encerrada", "5");
        if (operacao == u"CancelarOperacaoTransporte"_s)
            op.Cancelada = true;
        else if (operacao == u"EncerrarOperacaoTransporte"_s)
            op.Encerrada = true;
        else if (operacao == u"RetificarOperacaoTransporte"_s)
            op.Retificada = true;
        else
            return {};
        return Sucesso(numero(ciot));
    }
    // A number that is not held, or a request without one, ends here and so gets the plain success
    // from Atender.
    return {};
}

// ---- Pamcard -----------------------------------------------------------------------------------

TPamcardFalso::TPamcardFalso(const TServidorSoapFalso::TOpcoes &opcoes) : m_servidor(opcoes)
{
    m_servidor.SetTratador([this](const TRequisicaoRecebida &r) { return Atender(r); });
}

QString TPamcardFalso::Url() const
{
    return m_servidor.Url(u"/sistemapamcard/services/WSTransacional"_s);
}

TRespostaFalsa TPamcardFalso::Retorno(const TPares &pares, int status)
{
    // Keys and values go in unescaped, so a test that needs "&" or "<" in them must pass the
    // entity. Pairs keep the order of the list.
    QByteArray corpo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"" + kSoap11
        + "\"><env:Header/><env:Body><ns2:executeResponse xmlns:ns2=\"" + kPamcardRaizTeste.toUtf8() + "\"><return>";
    for (const auto &[chave, valor] : pares)
        corpo += "<fields><key>" + chave.toUtf8() + "</key><value>" + valor.toUtf8() + "</value></fields>";
    corpo += "</return></ns2:executeResponse></env:Body></env:Envelope>";
    return Xml(corpo, status);
}

TPamcardFalso::TPares TPamcardFalso::Campos(const QByteArray &corpo)
{
    const QString texto = QString::fromUtf8(corpo);
    // The context is an element of its own in the request, not a "fields" pair. Putting it first
    // matters to Atender, which keeps the first value of a repeated key.
    TPares pares{{u"context"_s, Elemento(texto, u"context"_s)}};
    // A pair's value may be an empty element or absent: each "fields" is read on its own.
    static const QRegularExpression campo(u"<fields>(.*?)</fields>"_s, QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression chave(u"^<key>(.*?)</key>"_s, QRegularExpression::DotMatchesEverythingOption);
    // The anchors require the key to open the field and the value to close it. For
    // "<key>a</key><value/>" the value pattern finds nothing and the pair becomes "a" with an
    // empty value.
    static const QRegularExpression valor(u"<value>(.*?)</value>$"_s, QRegularExpression::DotMatchesEverythingOption);
    for (auto it = campo.globalMatch(texto); it.hasNext();) {
        const QString conteudo = it.next().captured(1);
        pares.append({chave.match(conteudo).captured(1), valor.match(conteudo).captured(1)});
    }
    return pares;
}

QMap<QString, TPamcardFalso::TContrato> TPamcardFalso::Contratos() const
{
    std::lock_guard trava(m_mutex);
    return m_contratos;
}

void TPamcardFalso::PerderResposta(const QString &contexto)
{
    std::lock_guard trava(m_mutex);
    ++m_perder[contexto];
}

TRespostaFalsa TPamcardFalso::Atender(const TRequisicaoRecebida &r)
{
    const QString corpo = QString::fromUtf8(r.Corpo);
    if (r.Metodo != "POST" || !corpo.contains(u"<soapenv:Envelope "_s) || !corpo.contains(u"<soapenv:Body>"_s)
        || !corpo.contains(u"<web:execute><arg0>"_s) || !corpo.contains(u"<context>"_s))
        return TEFreteFalso::Fault("Requisicao invalida");
    const TPares pares = Campos(r.Corpo);
    // The first value of a repeated key wins, so a "fields" pair that is itself named "context"
    // cannot replace the real context.
    QMap<QString, QString> valor;
    for (const auto &[k, v] : pares)
        if (!valor.contains(k))
            valor.insert(k, v);
    // The lock is held through Responder, which relies on it. The drop counter is read only
    // afterwards, so an insertion whose answer is lost still leaves its contract in place.
    std::lock_guard trava(m_mutex);
    const TRespostaFalsa resposta = Responder(valor);
    if (int &n = m_perder[valor.value(u"context"_s)]; n > 0) {
        --n;
        return TRespostaFalsa::Queda();
    }
    return resposta;
}

// The order of the list decides which missing pair a refusal names, as Responder stops at the
// first. A name may appear twice without effect.
QStringList TPamcardFalso::ObrigatoriosPamcard(const QMap<QString, QString> &valor)
{
    const QString contexto = valor.value(u"context"_s);
    // A count that is missing or not a number reads as 0, so the loops that depend on it ask for
    // nothing.
    const auto quantos = [&](const QString &chave) { return valor.value(chave).trimmed().toInt(); };
    QStringList r{u"viagem.contratante.documento.numero"_s};
    // Either half of the unit's document calls for both, so a type without its number is refused.
    if (valor.contains(u"viagem.unidade.documento.tipo"_s) || valor.contains(u"viagem.unidade.documento.numero"_s))
        r << u"viagem.unidade.documento.tipo"_s << u"viagem.unidade.documento.numero"_s;
    // Items count from 1: a "viagem.ponto.qtde" of 2 asks for "viagem.ponto1.eixo.indicador" and
    // "viagem.ponto2.eixo.indicador".
    const auto porItem = [&](const QString &qtde, const QString &prefixo, const QStringList &sufixos) {
        for (int i = 1; i <= quantos(qtde); ++i)
            for (const QString &sufixo : sufixos)
                r << prefixo + QString::number(i) + sufixo;
    };
    if (contexto == u"InsertFreightContract"_s) {
        r << u"viagem.favorecido.qtde"_s;
        porItem(u"viagem.favorecido.qtde"_s, u"viagem.favorecido"_s,
                {u".tipo"_s, u".documento.qtde"_s, u".documento1.tipo"_s, u".documento1.numero"_s, u".nome"_s,
                 u".endereco.logradouro"_s, u".endereco.numero"_s, u".endereco.bairro"_s, u".endereco.complemento"_s,
                 u".endereco.cep"_s, u".telefone.ddd"_s, u".telefone.numero"_s});
        r << u"viagem.id.cliente"_s << u"viagem.data.partida"_s << u"viagem.data.termino"_s
          << u"viagem.veiculo.categoria"_s << u"viagem.veiculo.altodesempenho.indicador"_s << u"viagem.veiculo.qtde"_s
          << u"viagem.veiculo1.placa"_s;
        porItem(u"viagem.veiculo.qtde"_s, u"viagem.veiculo"_s, {u".placa"_s});
        r << u"viagem.carga.tipo"_s << u"viagem.carga.natureza"_s << u"viagem.carga.peso"_s;
        // A trip brings its distance and its documents together.
        if (valor.contains(u"viagem.distancia.km"_s) || valor.contains(u"viagem.documento.qtde"_s))
            r << u"viagem.distancia.km"_s << u"viagem.documento.qtde"_s;
        // Documents hold parties, so the numbering nests: the second party of the first document
        // is "viagem.documento1.pessoafiscal2".
        for (int d = 1; d <= quantos(u"viagem.documento.qtde"_s); ++d) {
            const QString k = u"viagem.documento"_s + QString::number(d);
            r << k + u".tipo"_s << k + u".numero"_s << k + u".pessoafiscal.qtde"_s;
            for (int p = 1; p <= quantos(k + u".pessoafiscal.qtde"_s); ++p) {
                const QString kp = k + u".pessoafiscal"_s + QString::number(p);
                r << kp + u".tipo"_s;
                // A party that brings a code needs no identification or address. The presence of
                // the pair is enough, even with an empty value.
                if (!valor.contains(kp + u".codigo"_s))
                    r << kp + u".documento.tipo"_s << kp + u".documento.numero"_s << kp + u".nome"_s
                      << kp + u".endereco.logradouro"_s << kp + u".endereco.numero"_s << kp + u".endereco.bairro"_s;
            }
        }
        r << u"viagem.origem.eixo.indicador"_s << u"viagem.destino.eixo.indicador"_s;
        porItem(u"viagem.ponto.qtde"_s, u"viagem.ponto"_s, {u".eixo.indicador"_s});
        r << u"viagem.frete.valor.bruto"_s << u"viagem.frete.item.qtde"_s;
        porItem(u"viagem.frete.item.qtde"_s, u"viagem.frete.item"_s,
                {u".tipo"_s, u".tarifa.quantidade"_s, u".valor"_s});
        // The counts of instalments, points and discount bands are not required themselves, so a
        // contract may leave these groups out, but an item that is counted must be complete.
        porItem(u"viagem.parcela.qtde"_s, u"viagem.parcela"_s,
                {u".data"_s, u".efetivacao.tipo"_s, u".favorecido.tipo.id"_s, u".numero.cliente"_s, u".status.id"_s,
                 u".subtipo"_s, u".valor"_s});
        porItem(u"viagem.quitacao.desconto.faixa.qtde"_s, u"viagem.quitacao.desconto.faixa"_s,
                {u".ate"_s, u".percentual"_s});
    } else if (contexto == u"FindFreightContract"_s) {
        // These switches must have a value, but the answer to the query does not depend on what
        // they say.
        r << u"viagem.pedagio.obter.praca"_s << u"viagem.pedagio.obter.rota"_s << u"viagem.obter.favorecido"_s
          << u"viagem.obter.documento"_s << u"viagem.obter.valores"_s << u"viagem.obter.veiculo"_s
          << u"viagem.obter.quitacao"_s << u"viagem.obter.uf"_s << u"viagem.obter.postos"_s;
    } else if (contexto == u"CancelTrip"_s) {
        r << u"viagem.antt.cancelamento.motivo"_s;
    } else if (contexto == u"CloseFreightContract"_s) {
        r << u"viagem.frete.valor.bruto"_s << u"viagem.frete.item.qtde"_s;
        // A closure asks less of a freight item than an insertion does: the tariff quantity is
        // left out.
        porItem(u"viagem.frete.item.qtde"_s, u"viagem.frete.item"_s, {u".tipo"_s, u".valor"_s});
        r << u"viagem.carga.peso"_s;
    }
    return r;
}

// The caller must hold m_mutex. The required pairs are checked first, then insertion is handled,
// because it alone needs no existing contract; the other contexts share one search.
TRespostaFalsa TPamcardFalso::Responder(const QMap<QString, QString> &valor)
{
    const QString contexto = valor.value(u"context"_s);
    const auto recusa = [](const QString &texto, const QString &codigo = u"1"_s) {
        return Retorno({{u"mensagem.codigo"_s, codigo}, {u"mensagem.descricao"_s, texto}});
    };
    if (ExigirObrigatorios) {
        for (const QString &chave : ObrigatoriosPamcard(valor)) {
            const QString v = valor.value(chave).trimmed();
            bool numero = false;
            const double n = v.toDouble(&numero);
            // A zero cargo nature, weight or freight counts as none.
            const bool zeroNulo = chave == u"viagem.carga.natureza"_s || chave == u"viagem.carga.peso"_s
                || chave == u"viagem.frete.valor.bruto"_s;
            // A value such as "0.00" is refused for nature, weight and gross freight, while a zero
            // in another pair passes as filled in.
            if (v.isEmpty() || (zeroNulo && numero && n == 0))
                return recusa(u"Campo obrigatorio nao informado: "_s + chave, u"2"_s);
        }
    }
    const QString contratante = valor.value(u"viagem.contratante.documento.numero"_s);
    if (contexto == u"InsertFreightContract"_s) {
        const QString idCliente = valor.value(u"viagem.id.cliente"_s);
        // The client's identifier alone decides, whoever the contractor is. Contracts are not
        // removed, so a cancelled one still occupies its identifier.
        if (m_contratos.contains(idCliente))
            return recusa(u"Viagem ja cadastrada: "_s + idCliente);
        // Advances only for accepted insertions. The first contract gets id 1001, CIOT
        // 123456780001 and protocol PROT1.
        ++m_sequencia;
        TContrato c;
        c.IdCliente = idCliente;
        c.Id = QString::number(1000 + m_sequencia);
        c.Ciot = u"12345678%1"_s.arg(m_sequencia, 4, 10, QChar(u'0'));
        c.Protocolo = u"PROT%1"_s.arg(m_sequencia);
        c.Contratante = contratante;
        m_contratos.insert(idCliente, c);
        return Retorno({{u"mensagem.codigo"_s, u"0"_s},
                        {u"mensagem.descricao"_s, u"Viagem cadastrada"_s},
                        {u"viagem.id"_s, c.Id},
                        {u"viagem.antt.ciot.numero"_s, c.Ciot},
                        {u"viagem.antt.ciot.protocolo"_s, c.Protocolo}});
    }
    // Tested before the search, so an unknown context is refused with code 1 rather than as a trip
    // not found.
    if (contexto != u"FindFreightContract"_s && contexto != u"CancelTrip"_s && contexto != u"CloseFreightContract"_s)
        return recusa(u"Contexto desconhecido: "_s + contexto);

    auto achado = m_contratos.end();
    for (auto it = m_contratos.begin(); it != m_contratos.end(); ++it) {
        const QString idCliente = valor.value(u"viagem.id.cliente"_s), id = valor.value(u"viagem.id"_s),
                      ciot = valor.value(u"viagem.antt.ciot.numero"_s);
        // Another contractor's contract is passed over, which makes the answer the same as for one
        // that does not exist. With the required pairs switched off the contractor is not
        // compared, since minimal bodies may lack it.
        if (ExigirObrigatorios && it->Contratante != contratante)
            continue;
        // One matching identifier is enough, and empty ones are left out so that they match
        // nothing. If a request names different contracts, the first in order of client identifier
        // is taken.
        if ((!idCliente.isEmpty() && it->IdCliente == idCliente) || (!id.isEmpty() && it->Id == id)
            || (!ciot.isEmpty() && it->Ciot == ciot)) {
            achado = it;
            break;
        }
    }
    if (achado == m_contratos.end())
        return recusa(u"Viagem nao encontrada"_s, u"3"_s);
    // A reference into the map, so the flags and values set below are what Contratos returns
    // later.
    TContrato &c = *achado;
    if (contexto == u"CancelTrip"_s) {
        if (c.Cancelado)
            return recusa(u"Viagem ja cancelada"_s);
        // Together with the checks in the closure branch, this keeps a contract from being both
        // cancelled and closed.
        if (c.Encerrado)
            return recusa(u"Viagem encerrada"_s);
        c.Cancelado = true;
        return Retorno({{u"mensagem.codigo"_s, u"0"_s}, {u"mensagem.descricao"_s, u"Viagem cancelada"_s}});
    }
    if (contexto == u"CloseFreightContract"_s) {
        if (c.Cancelado)
            return recusa(u"Viagem cancelada"_s);
        if (c.Encerrado)
            return recusa(u"Viagem ja encerrada"_s);
        c.Encerrado = true;
        // Kept as the text received, without conversion, so a test can compare the exact format
        // the client sent.
        c.ValorFrete = valor.value(u"viagem.frete.valor.bruto"_s);
        c.Peso = valor.value(u"viagem.carga.peso"_s);
        return Retorno({{u"mensagem.codigo"_s, u"0"_s},
                        {u"mensagem.descricao"_s, u"Contrato encerrado"_s},
                        {u"viagem.antt.ciot.encerramento.numero"_s, u"ENC-"_s + c.Protocolo},
                        {u"viagem.antt.ciot.numero"_s, c.Ciot},
                        {u"viagem.antt.ciot.protocolo"_s, c.Protocolo}});
    }
    TPares resposta{{u"mensagem.codigo"_s, u"0"_s},
                    {u"mensagem.descricao"_s, u"Consulta realizada"_s},
                    {u"viagem.id"_s, c.Id},
                    {u"viagem.id.cliente"_s, c.IdCliente},
                    {u"viagem.antt.ciot.numero"_s, c.Ciot},
                    {u"viagem.antt.protocolo"_s, c.Protocolo}};
    // A query also finds closed and cancelled contracts, and the added protocol tells the state:
    // "ENC-PROT1" for a closed one, "CAN-PROT1" for a cancelled one.
    if (c.Encerrado)
        resposta.append({u"viagem.antt.ciot.encerramento.protocolo"_s, u"ENC-"_s + c.Protocolo});
    if (c.Cancelado)
        resposta.append({u"viagem.antt.ciot.cancelamento.protocolo"_s, u"CAN-"_s + c.Protocolo});
    return Retorno(resposta);
}

// ---- service list ------------------------------------------------------------------------------

QString EscreverIniServicosCIOT(const QString &pasta, const QString &efrete, const QString &pamcard,
                                const QString &agencia)
{
    QString texto;
    for (const QChar amb : {u'P', u'H'}) {
        texto += u"[CIOT_XX_"_s + amb + u"]\r\n"_s;
        if (!efrete.isEmpty()) {
            const QString base = efrete.section(u'/', 0, 2);
            texto += u"eFreteLogon_5.00="_s + base + u"/efrete/Logon.asmx\r\n"_s;
            texto += u"eFreteProprietarios_5.00="_s + base + u"/efrete/Proprietarios.asmx\r\n"_s;
            texto += u"eFreteVeiculos_5.00="_s + base + u"/efrete/Veiculos.asmx\r\n"_s;
            texto += u"eFreteMotoristas_5.00="_s + base + u"/efrete/Motoristas.asmx\r\n"_s;
            texto += u"eFreteOperacaoTransporte_5.00="_s + base + u"/efrete/PefV2.asmx\r\n"_s;
        }
        // Unlike the eFrete address, this one is written whole, so it must include the service
        // path that TPamcardFalso::Url gives.
        if (!pamcard.isEmpty())
            texto += u"Pamcard_5.00="_s + pamcard + u"\r\n"_s;
        if (!agencia.isEmpty())
            texto += u"ANTT_5.00="_s + agencia + u"\r\n"_s;
        // The namespace roots go into both sections even when no address is given.
        texto += u"eFreteNamespace="_s + kEFreteRaizTeste + u"\r\nPamcardNamespace="_s + kPamcardRaizTeste + u"\r\n"_s;
    }
    const QString caminho = pasta + u"/RORuVUVOServicos.ini"_s;
    QFile f(caminho);
    // An earlier list in the folder is replaced. If the file cannot be opened, for instance
    // because the folder does not exist, the caller gets an empty path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(texto.toUtf8());
    // The file closes as the function returns, which flushes the text before the caller can open
    // the path.
    return caminho;
}
