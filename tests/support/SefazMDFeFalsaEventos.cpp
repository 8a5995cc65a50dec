/*
 * Builds the fake authority's answers to event registrations, to queries of manifests still open
 * and to distribution requests, and prepares a base folder for tests. The three handlers read the
 * parsed request, write their findings and the chosen status into the TRequisicaoSefaz, and return
 * the answer as text after a schema check where a schema is at hand. They share the `manifestos`
 * map: Evento changes a manifest's status, sequences and event list, and the other two read from
 * it, so a registered event shows in later answers. Format checks come first, then a scripted
 * rejection, then the state of the manifest.
 */
#include "SefazMDFeFalsaInterno.h"

// The fake authority's events, the query of manifests not closed and the distribution.

using namespace SefazFalsaInterno;

// Picks the status in one if/else chain where the first failing check wins, so the order of the
// branches decides what a request with several defects is answered. Only 135 and 136 lead to a
// protocol, a signed answer and a change of the stored manifest.
QByteArray TSefazMDFeFalsa::Private::Evento(TRequisicaoSefaz &r, xmlNode *raiz)
{
    xmlNode *inf = Filho(raiz, "infEvento");
    // The author is identified by either element; joining the two texts yields whichever one is
    // filled in.
    const QString cnpj = Texto(Filho(inf, "CNPJ")) + Texto(Filho(inf, "CPF"));
    const QString chave = Texto(Filho(inf, "chMDFe"));
    const QString tpEvento = Texto(Filho(inf, "tpEvento"));
    const int nSeq = Texto(Filho(inf, "nSeqEvento")).toInt();
    const int cOrgao = Texto(Filho(inf, "cOrgao")).toInt();
    xmlNode *detalhe = PrimeiroElemento(Filho(inf, "detEvento"));

    r.Assinatura = ConfereAssinatura(r.Xml, "infEvento", cnpj);
    QString erros = ErrosXsd(r.Xml, Schema(u"eventoMDFe"_s));
    // The element name comes from the request and picks the schema file, so it must be one of the
    // known details before it is used that way.
    if (!kDetalhes.contains(QString::fromUtf8(Nome(detalhe))))
        erros += u"detalhe do evento desconhecido: "_s + QString::fromUtf8(Nome(detalhe));
    else
        // The DF-e inclusion's element lives in a schema file of another name.
        erros += ErrosXsd(Serializa(detalhe), Schema(QString::fromUtf8(Nome(detalhe)) == u"evIncDFeMDFe"_s
                                                         ? u"evInclusaoDFeMDFe"_s
                                                         : QString::fromUtf8(Nome(detalhe))));
    r.ErrosSchema = erros;

    int cStat = 0;
    QString xMotivo;
    // May be end(). The branches that read it-> must stay below the one answering 217, and the
    // registration further down tests it again.
    const auto it = manifestos.find(chave);
    const QString idEvento = Atributo(inf, "Id");
    // The Id is this base plus the sequence in two or three digits: for nSeq 1, both "...01" and
    // "...001" pass the comparison below.
    const QString idBase = u"ID"_s + tpEvento + chave;
    if (r.Assinatura == u"cnpj-base"_s) {
        // The signature itself counts as good here, so this finding does not make Invalida() true;
        // the request is merely refused with 213.
        r.Assinatura = u"ok"_s;
        cStat = 213;
        xMotivo = u"Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"_s;
    } else if (r.Assinatura != u"ok"_s) {
        // r.Assinatura keeps the reason, which makes Invalida() true for this request. The answer
        // carries its first 200 characters.
        cStat = 297;
        xMotivo = u"Rejeição: Assinatura difere do calculado ["_s + r.Assinatura.left(200) + u']';
    } else if (!erros.isEmpty()) {
        cStat = 215;
        xMotivo = (u"Rejeição: Falha no schema XML ["_s + erros.simplified()).left(250) + u']';
    } else if (Texto(Filho(inf, "tpAmb")).toInt() != opcoes.Ambiente) {
        cStat = 252;
        xMotivo = u"Rejeição: Ambiente informado diverge do Ambiente de recebimento"_s;
    } else if (idEvento != idBase + u"%1"_s.arg(nSeq, 2, 10, QChar(u'0'))
               && idEvento != idBase + u"%1"_s.arg(nSeq, 3, 10, QChar(u'0'))) {
        cStat = 490;
        xMotivo = u"Rejeição: Id do evento diverge da composição de tpEvento, chMDFe e nSeqEvento"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        // Reached only once signature, schema, environment and Id have passed, so a malformed
        // request gets its own refusal and leaves the scripted one waiting. The manifest's state
        // has not been looked at yet, so the key may be unknown here.
        std::tie(cStat, xMotivo) = *rej;
    } else if (it == manifestos.end()) {
        cStat = 217;
        xMotivo = u"Rejeição: MDF-e não consta na base de dados da SEFAZ"_s;
    } else if (it->CNPJ != cnpj) {
        cStat = 489;
        xMotivo = u"Rejeição: CNPJ do autor do evento difere do emitente do MDF-e"_s;
    } else if ((tpEvento == u"110111"_s || tpEvento == u"110112"_s) && Texto(Filho(detalhe, "nProt")) != it->nProt) {
        cStat = 222;
        xMotivo = u"Rejeição: Protocolo de Autorização de Uso difere do cadastrado"_s;
    } else if (nSeq != it->UltimaSequencia.value(tpEvento) + 1) {
        // Sequences run per event type without gaps, starting at 1 because value() gives 0 for a
        // type not seen. This comes before the status checks: after a cancellation with sequence
        // 1, sending 1 again is answered 573 (2 expected), while sending 2 goes on to 218.
        cStat = 573;
        xMotivo =
            u"Rejeição: Duplicidade de evento (sequência esperada %1)"_s.arg(it->UltimaSequencia.value(tpEvento) + 1);
    } else if (it->cStat == 101) {
        cStat = 218;
        xMotivo = u"Rejeição: MDF-e já está cancelado na base de dados da SEFAZ"_s;
    } else if (it->cStat == 132 && (tpEvento == u"110111"_s || tpEvento == u"110112"_s)) {
        cStat = 609;
        xMotivo = u"Rejeição: MDF-e já está encerrado na base de dados da SEFAZ"_s;
    } else if (it->cStat != 100) {
        // Denied manifests end here, and so do closed ones for event types other than 110111 and
        // 110112: a 110114 on a manifest with status 132 gets 221, not 609.
        cStat = 221;
        xMotivo = u"Rejeição: MDF-e não autorizado"_s;
    } else {
        cStat = dono->EventoNaoVinculado ? 136 : 135;
        xMotivo = cStat == 136 ? u"Evento registrado, mas não vinculado a MDF-e"_s
                               : u"Evento registrado e vinculado a MDF-e"_s;
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;

    static const QMap<QString, QString> nomes = {
        {u"110111"_s, u"Cancelamento"_s},
        {u"110112"_s, u"Encerramento"_s},
        {u"110114"_s, u"Inclusao Condutor"_s},
        {u"110115"_s, u"Inclusao DF-e"_s}};
    // 136 counts as a registration just like 135: it gets a protocol and a signature, and updates
    // the stored manifest.
    const bool registrado = cStat == 135 || cStat == 136;
    // The first two digits of an access key are the state code, for example 35.
    const QString nProt = registrado ? NovoProtocolo(chave.left(2).toInt()) : QString();
    // Makes a different key of the same length by adding one to the nine-digit manifest number at
    // positions 25 to 33, for example 000000123 to 000000124. Other key lengths are echoed
    // unchanged. Only the answer is affected; the event is stored under the key that was asked
    // for.
    const QString chaveResposta = dono->EventoDeOutraChave && chave.size() == 44
        ? chave.left(25) + u"%1"_s.arg(chave.mid(25, 9).toLongLong() + 1, 9, 10, QChar(u'0')) + chave.mid(34)
        : chave;
    QByteArray ret = "<retEventoMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><infEvento"
        + (registrado ? " Id=\"ID" + nProt.toUtf8() + '"' : QByteArray()) + "><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>"
        + QByteArray::number(cOrgao) + "</cOrgao><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>"
        + Escapa(xMotivo) + "</xMotivo>";
    // A refusal may stem from a malformed key, so it names the key only when it has the full 44
    // characters.
    if (registrado || chave.size() == 44)
        ret += "<chMDFe>" + chaveResposta.toUtf8() + "</chMDFe>";
    if (registrado)
        ret += "<tpEvento>" + tpEvento.toUtf8() + "</tpEvento><xEvento>" + Escapa(nomes.value(tpEvento, u"Evento"_s))
            + "</xEvento><nSeqEvento>" + QByteArray::number(nSeq) + "</nSeqEvento><dhRegEvento>" + Agora().toUtf8()
            + "</dhRegEvento><nProt>" + nProt.toUtf8() + "</nProt>";
    ret += "</infEvento></retEventoMDFe>";
    // A registration carries the authority's signature (a refusal has no Id to sign).
    if (registrado)
        ret = AssinadoPelaSefaz(ret, "infEvento");
    // Checked after signing, so that the schema also sees the Signature in its place.
    ConfereResposta(ret, Schema(u"retEventoMDFe"_s));

    // A scripted rejection can carry 135 or 136 for a key the fake does not hold. Such an answer
    // looks registered, but there is no manifest to update.
    if (registrado && it != manifestos.end()) {
        TEventoSefaz e;
        e.tpEvento = tpEvento;
        e.nSeqEvento = nSeq;
        e.nProt = nProt;
        // The answer inherits the namespace of the processed event it goes in.
        e.ProcEvento = "<procEventoMDFe xmlns=\"" + kNs + "\" versao=\"3.00\">" + r.Xml + HerdaNamespace(ret)
            + "</procEventoMDFe>";
        it->Eventos << e;
        it->UltimaSequencia[tpEvento] = nSeq;
        // The new status steers what follows: NaoEncerrados lists manifests with status 100 only,
        // so a cancelled or closed one drops out, and later events meet the 218, 609 or 221
        // branches.
        if (tpEvento == u"110111"_s)
            it->cStat = 101;
        else if (tpEvento == u"110112"_s)
            it->cStat = 132;
    }
    return ret;
}

// Starts from "none found" (112) and turns to 111 when the scan collects at least one item. After
// a schema failure or a scripted rejection the list stays empty and no scan is made.
QByteArray TSefazMDFeFalsa::Private::NaoEncerrados(TRequisicaoSefaz &r, xmlNode *raiz)
{
    r.ErrosSchema = ErrosXsd(r.Xml, Schema(u"consMDFeNaoEnc"_s));
    const QString documento = Texto(Filho(raiz, "CNPJ")) + Texto(Filho(raiz, "CPF"));
    int cStat = 112;
    QString xMotivo = u"Consulta não encerrados não localizou MDF-e nessa situação"_s;
    QByteArray itens;
    if (!r.ErrosSchema.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    } else {
        // Status 100 means authorised and still open; denied (110), cancelled (101) and closed
        // (132) manifests are passed over.
        for (const TManifestoSefaz &m : std::as_const(manifestos))
            if (m.CNPJ == documento && m.cStat == 100)
                itens += "<infMDFe><chMDFe>" + m.Chave.toUtf8() + "</chMDFe><nProt>" + m.nProt.toUtf8()
                    + "</nProt></infMDFe>";
        if (!itens.isEmpty()) {
            cStat = 111;
            xMotivo = u"Consulta não encerrados localizou MDF-e nessa situação"_s;
        }
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    const QByteArray xml = "<retConsMDFeNaoEnc xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>"
        + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><cUF>35</cUF>" + itens
        + "</retConsMDFeNaoEnc>";
    ConfereResposta(xml, Schema(u"retConsMDFeNaoEnc"_s));
    return xml;
}

// No official schema of this folder covers distDFeInt with the key query: checked by shape.
QByteArray TSefazMDFeFalsa::Private::Distribuicao(TRequisicaoSefaz &r, xmlNode *raiz)
{
    // The shape errors gathered below go into r.ErrosSchema, so they count as an invalid request
    // just like messages from a real schema.
    const QString documento = Texto(Filho(raiz, "CNPJ")) + Texto(Filho(raiz, "CPF"));
    static const QRegularExpression nsu(u"^\\d{15}$"_s);
    QStringList erros;
    if (Nome(raiz) != "distDFeInt")
        erros << u"raiz deve ser distDFeInt"_s;
    if (Atributo(raiz, "versao").isEmpty())
        erros << u"sem versao"_s;
    if (Texto(Filho(raiz, "tpAmb")) != u"1"_s && Texto(Filho(raiz, "tpAmb")) != u"2"_s)
        erros << u"tpAmb inválido"_s;
    if (documento.size() != 14 && documento.size() != 11)
        erros << u"CNPJ/CPF inválido"_s;
    xmlNode *distNSU = Filho(raiz, "distNSU");
    xmlNode *consNSU = Filho(raiz, "consNSU");
    xmlNode *consCh = Filho(raiz, "consChMDFe");
    // Exactly one kind of query is allowed: distNSU together with consNSU sums to 2 and is
    // refused, as is none at all. The format checks in the else branches can therefore assume a
    // single element.
    if (int(bool(distNSU)) + int(bool(consNSU)) + int(bool(consCh)) != 1)
        erros << u"deve haver um de distNSU, consNSU e consChMDFe"_s;
    else if (distNSU && !nsu.match(Texto(Filho(distNSU, "ultNSU"))).hasMatch())
        erros << u"ultNSU deve ter 15 dígitos"_s;
    else if (consNSU && !nsu.match(Texto(Filho(consNSU, "NSU"))).hasMatch())
        erros << u"NSU deve ter 15 dígitos"_s;
    else if (consCh && Texto(Filho(consCh, "chMDFe")).size() != 44)
        erros << u"chMDFe deve ter 44 dígitos"_s;
    r.ErrosSchema = erros.join(u"; "_s);

    int cStat = 137;
    QString xMotivo = u"Nenhum documento localizado"_s;
    QByteArray lote;
    // NSUs are kept as 15 zero-padded digits, so comparing them as strings, here and below, gives
    // numeric order. Without the padding "10" would sort before "9".
    QString ultimo = u"%1"_s.arg(0, 15, 10, QChar(u'0'));
    // Taken from the fake's own counter; the extra documents do not raise it.
    const QString maximo = u"%1"_s.arg(contadorNsu, 15, 10, QChar(u'0'));
    if (!erros.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    } else {
        const QString desde = distNSU ? Texto(Filho(distNSU, "ultNSU")) : QString();
        for (const TManifestoSefaz &m : std::as_const(manifestos)) {
            // The comparison with the last NSU is strict: asked from 000000000000005, the manifest
            // at 5 is left out and the one at 6 is sent. The other two queries need an exact
            // match.
            const bool quer = distNSU ? m.NSU > desde
                : consNSU             ? m.NSU == Texto(Filho(consNSU, "NSU"))
                                      : m.Chave == Texto(Filho(consCh, "chMDFe"));
            // Documents go to the manifest's issuer alone. Another party's NSU or key ends as
            // "none found", not as a refusal.
            if (!quer || m.CNPJ != documento)
                continue;
            const QByteArray proc =
                "<mdfeProc xmlns=\"" + kNs + "\" versao=\"3.00\">" + m.MDFe + m.ProtMDFe + "</mdfeProc>";
            ConfereResposta(proc, Schema(u"procMDFe"_s));
            lote += "<docZip NSU=\"" + m.NSU.toUtf8() + "\" schema=\"procMDFe_v3.00.xsd\">" + GzipTeste(proc).toBase64()
                + "</docZip>";
            // Events go out under their manifest's NSU, so a query from that NSU onwards brings
            // neither the manifest nor events registered on it later; asking by key or by that NSU
            // does.
            for (const TEventoSefaz &e : m.Eventos)
                lote += "<docZip NSU=\"" + m.NSU.toUtf8() + "\" schema=\"procEventoMDFe_v3.00.xsd\">"
                    + GzipTeste(e.ProcEvento).toBase64() + "</docZip>";
            // A maximum is kept because the manifests need not be visited in NSU order.
            ultimo = std::max(ultimo, m.NSU);
        }
        // Asked by last NSU, the extra documents past it come; otherwise they follow the
        // manifest's. The batch's last NSU covers them.
        static const QRegularExpression nsuExtra(u"NSU=\"(\\d{15})\""_s);
        const bool comProprios = !lote.isEmpty();
        for (const QByteArray &extra : std::as_const(dono->DocumentosExtrasDistribuicao)) {
            // An extra without a 15-digit NSU attribute yields an empty string: it is skipped when
            // asked by last NSU, and otherwise is sent without moving `ultimo`.
            const QString nsuDoExtra = nsuExtra.match(QString::fromUtf8(extra)).captured(1);
            if (distNSU ? nsuDoExtra <= desde : !comProprios)
                continue;
            lote += extra;
            ultimo = std::max(ultimo, nsuDoExtra);
        }
        // Asked by last NSU, extra documents alone are enough for 138, even when the fake holds no
        // manifest of that issuer.
        if (!lote.isEmpty()) {
            cStat = 138;
            xMotivo = u"Documento localizado"_s;
        }
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    // The batch element is left out altogether when there are no documents. Cutting the time to 19
    // characters keeps date and time and drops the zone offset.
    const QByteArray xml = "<retDistDFeInt xmlns=\"" + kNs + "\" versao=\"1.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>"
        + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><dhResp>"
        + Agora().left(19).toUtf8() + "</dhResp><ultNSU>" + ultimo.toUtf8() + "</ultNSU><maxNSU>" + maximo.toUtf8()
        + "</maxNSU>" + (lote.isEmpty() ? QByteArray() : "<loteDistDFeInt>" + lote + "</loteDistDFeInt>")
        + "</retDistDFeInt>";
    // This schema sits in a folder beside the MDF-e ones and is optional: where the file does not
    // exist, the answer goes out without the check.
    const QString schemaDist = QDir(pastaSchemas).filePath(u"../MDFeDistDFe/retDistDFeInt_v1.00.xsd"_s);
    if (QFile::exists(schemaDist))
        ConfereResposta(xml, schemaDist);
    return xml;
}

QString TSefazMDFeFalsa::PreparaPastaBase(const QString &pasta) const
{
    const QString lista = pasta + u"/servicos-falsos.ini"_s;
    EscreverListaServicos(lista);
    // The import comes before the ini file is written because the serial number it returns is the
    // value stored there.
    const TDadosCertificado dados =
        TRepositorioCertificados().Importar(TPkiTeste::Instancia().ClientePfx, TPkiTeste::kSenha);
    QFile ini(pasta + u"/configmdfe.ini"_s);
    // EXPECT_TRUE marks the test as failed but does not stop it, so the path is returned even
    // then.
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly)) << ini.fileName().toStdString();
    // Gives one section with a single line, the client's CNPJ as the key and the certificate's
    // serial number as the value. The file is flushed and closed when `ini` goes out of scope.
    ini.write("[CertificadoMDFe]\n" + QByteArray(TPkiTeste::kCnpjCliente) + '=' + dados.NumeroSerie.toUtf8() + '\n');
    return lista;
}
