/*
 * Checks that exactly one contract is held, signs it and passes the send to a replaceable web
 * service object. Service addresses, versions and schema files are looked up by turning the layout
 * into a service name and calling the base class with it. Status changes go through one setter,
 * which notifies the listener, and mailing uses it too.
 */
#include "RORuVUVO.h"

#include "RORuVUVOWebServices.h"

using namespace Qt::StringLiterals;

// Both members receive this object before m_status, declared last, is initialised, so their
// constructors must not rely on the status.
TRORuVUVO::TRORuVUVO() : m_contratos(*this), m_webServices(std::make_unique<CIOT::TWebServices>(*this))
{ }

TRORuVUVO::~TRORuVUVO() = default;

std::unique_ptr<TConfiguracoes> TRORuVUVO::CreateConfiguracoes()
{
    // Configuracoes() downcasts with static_cast, so the object made here must be a
    // TConfiguracoesCIOT.
    return TConfiguracoes::Nova<TConfiguracoesCIOT>(this);
}

QString TRORuVUVO::GetNomeModeloDFe() const
{
    return u"CIOT"_s;
}

void TRORuVUVO::SetStatus(TStatusRORuVUVO status)
{
    if (status == m_status)
        return;
    // Stored before the callback, so a handler that calls Status() sees the new value.
    m_status = status;
    if (OnStatusChange)
        OnStatusChange();
}

bool TRORuVUVO::Enviar(const QString &nomePDF)
{
    if (m_contratos.Count() == 0) {
        GerarException(u"ERRO: Nenhum CIOT adicionado"_s);
        return false;
    }
    if (m_contratos.Count() > 1) {
        GerarException(u"ERRO: Conjunto de CIOT transmitidos (máximo de 1 CIOT) excedido. Quantidade atual: "_s
                       + QString::number(m_contratos.Count()));
        return false;
    }
    m_contratos.Assinar();
    // SetWebServices accepts a null pointer, which would otherwise be dereferenced below.
    if (!m_webServices)
        throw ERORuVUVOException(u"Serviço de envio do CIOT não disponível"_s);
    return m_webServices->Envia(nomePDF);
}

bool TRORuVUVO::cStatProcessado(int valor)
{
    // Wider than cStatConfirmado: 110 gives true here but false there.
    return valor == 100 || valor == 110 || valor == 150 || valor == 301 || valor == 302;
}

QString TRORuVUVO::GerarNomeArqSchema(TLayOutCIOT layout, double versaoServico)
{
    const QString schema = NomeServicoToNomeSchema(LayOutCIOTToServico(layout));
    if (schema.isEmpty())
        return {};
    QString arquivo;
    LocalizarArquivoSchema(schema, versaoServico, arquivo);
    return arquivo;
}

void TRORuVUVO::LerServicoDeParams(TLayOutCIOT layout, double &versao, QString &url)
{
    // The caller's versao is overwritten, never used as input.
    versao = VersaoCIOTToDbl(Configuracoes().Geral().VersaoDF);
    url.clear();
    TREZaVOv::LerServicoDeParams(GetNomeModeloDFe(), u"XX"_s, Configuracoes().WebServices().Ambiente,
                                 LayOutCIOTToServico(layout), versao, url);
}

QString TRORuVUVO::LerVersaoDeParams(TLayOutCIOT layout)
{
    const double versao =
        TREZaVOv::LerVersaoDeParams(GetNomeModeloDFe(), u"XX"_s, Configuracoes().WebServices().Ambiente,
                                    LayOutCIOTToServico(layout), VersaoCIOTToInt(Configuracoes().Geral().VersaoDF));
    return QString::number(versao, 'f', 2);
}

void TRORuVUVO::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                            const QStringList &sCC, const QStringList &anexos, const QByteArray &stream,
                            const QString &nomeArq, const QStringList &sReplyTo, const QStringList &sBCC)
{
    SetStatus(stCIOTEmail);
    try {
        TREZaVOv::EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, stream, nomeArq, sReplyTo, sBCC);
    } catch (...) {
        // Restores idle before the same exception goes on to the caller.
        SetStatus(stCIOTIdle);
        throw;
    }
    SetStatus(stCIOTIdle);
}
