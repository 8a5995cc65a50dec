#include "qxCiotOperacaoUnica.h"

#include "qxCiotBase.h"

#include "Controller.Ciot.h"
#include "Controller.EmitenteDFe.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "UCarregando.h"
#include "db/TravaSessao.h"
#include "motor/qxMDFe.h"
#include "util/FiltroTexto.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
bool IguaisUnica(const QString &a, const QString &b)
{
    return a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
}

bool EmVigorUnica(const TCiot &ciot)
{
    return IguaisUnica(ciot.Status, u"Gerado"_s) || IguaisUnica(ciot.Status, u"Retificado"_s);
}

// The CPF/CNPJ digits of the manifest's contractors; the issuing company's without any.
QSet<QString> DocumentosDoManifestoUnica(qint32 codMdfe)
{
    QSet<QString> documentos;
    const auto rels = ControllerMdfeContratanteRel::Listar(codMdfe);
    for (const auto &rel : *rels)
        if (const auto c = ControllerMdfeContratante::Obter(rel->Codcontratante); c && c->Codcontratante > 0)
            documentos.insert(SomenteNumeros(c->Cnpjcpf));
    if (rels->Count() == 0)
        if (const auto emitente = ControllerEmitenteDFe::Obter(0))
            documentos.insert(SomenteNumeros(emitente->Cnpjcpf));
    return documentos;
}
} // namespace

std::unique_ptr<TCiot> OperacaoVivaCiot(const QString &tipoDocumento, qint32 codDocumento, const QString &contratante,
                                        qint32 preferida)
{
    const QString documento = SomenteNumeros(contratante);
    const auto linhas = ControllerCiot::ListarPorDocumento(tipoDocumento, codDocumento);
    std::optional<QSet<QString>> documentosDoManifesto;
    const auto doContratante = [&](const TCiot &ciot) {
        const QString dono = SomenteNumeros(ciot.Cnpjcpf_contratante);
        if (!dono.isEmpty())
            return dono == documento;
        if (!EmVigorUnica(ciot))
            return true;
        if (SomenteNumeros(ciot.Cnpjcpf_responsavel) == documento)
            return true;
        if (!documentosDoManifesto)
            documentosDoManifesto = DocumentosDoManifestoUnica(codDocumento);
        return documentosDoManifesto->size() <= 1;
    };
    const TCiot *emVigor = nullptr;
    const TCiot *pendente = nullptr;
    for (const auto &ciot : *linhas) {
        if (!TqxCiotBase::OperacaoViva(*ciot) || !doContratante(*ciot))
            continue;
        if (EmVigorUnica(*ciot)) {
            if (!emVigor || ciot->Codciot > emVigor->Codciot)
                emVigor = ciot.get();
        } else if (!pendente || (pendente->Codciot != preferida && (ciot->Codciot == preferida
                                                                      || ciot->Codciot > pendente->Codciot))) {
            pendente = ciot.get();
        }
    }
    const TCiot *achada = emVigor ? emVigor : pendente;
    return achada ? ControllerCiot::Obter(achada->Codciot) : nullptr;
}

bool LinhaExternaCiot(const TCiot &ciot)
{
    return IguaisUnica(ciot.Rota_usada, u"Externo"_s);
}

std::unique_ptr<TObjectList<TCiot>> LinhasDaOperacaoCiot(const QString &tipoDocumento, qint32 codDocumento,
                                                         const QString &numeroCiot, bool soPrograma)
{
    std::unique_ptr<TObjectList<TCiot>> linhas =
        ControllerCiot::ListarPorNumero(tipoDocumento, codDocumento, numeroCiot);
    bool doPrograma = false;
    for (const auto &ciot : *linhas)
        doPrograma = doPrograma || !LinhaExternaCiot(*ciot);
    // The program's rows before an external record of the same number; an external one alone
    // only when the caller takes it.
    for (int i = linhas->Count() - 1; i >= 0; --i)
        if (LinhaExternaCiot(*(*linhas)[i]) && (doPrograma || soPrograma))
            linhas->Extract(i);
    return linhas;
}

std::unique_ptr<TCiot> LinhaDaOperacaoCiot(const QString &tipoDocumento, qint32 codDocumento,
                                           const QString &numeroCiot, bool soPrograma)
{
    const auto linhas = LinhasDaOperacaoCiot(tipoDocumento, codDocumento, numeroCiot, soPrograma);
    return ControllerCiot::EscolhePorStatus(*linhas, {u"Gerado"_s, u"Retificado"_s, u"Encerrado"_s});
}

QString MensagemNumeroForaDoDocumentoCiot(const QString &tipoDocumento, const QString &numeroCiot)
{
    const QString documento = IguaisUnica(tipoDocumento, u"MDFe"_s) ? u"neste MDF-e"_s : u"neste documento"_s;
    return u"O CIOT %1 não foi gerado por este sistema %2: a operação não foi enviada e nenhum registro foi "
           u"alterado."_s.arg(numeroCiot.trimmed(), documento);
}

bool DocumentoComTravaCiot(const QString &tipoDocumento, qint32 codDocumento)
{
    return IguaisUnica(tipoDocumento, u"MDFe"_s) && codDocumento > 0;
}

bool AguardarTravaCiot(TravaSessao &trava, int esperaMs, const std::function<void()> &aoAguardar)
{
    if (trava.Tentar())
        return true;
    AtualizaTextoCarregando(u"Aguardando outra estação que trabalha neste MDF-e..."_s);
    return TqxMDFe::EsperarTrava(trava, esperaMs, [&aoAguardar] {
        if (aoAguardar)
            aoAguardar();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

QString MensagemTravaCiot()
{
    return u"Outra estação está trabalhando neste MDF-e (gerando ou conferindo um CIOT, ou transmitindo o MDF-e). "
           u"Nada foi enviado; tente de novo quando ela terminar."_s;
}
