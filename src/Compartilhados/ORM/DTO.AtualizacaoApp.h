#pragma once

#include "Json/jsonbr.h"
#include "qxEntidade.h"
#include "qxFuncoesTexto.h"

#include <QHash>

#include <memory>

// The named text parameters of a received request.
using TParametrosRequisicao = QHash<QString, QString>;

// One change set: the rows of T changed after DataInicio, one page of 300 at a time, with the
// counts and the newest change time. JSON keys are the lower-case column names
// ("datainicio", "maxdate", "pagina", "empresa_id", "dados", "qtdpagina", "qtdregistros").
#define QX_PROPS_TAtualizacaoApp(P)                                                            \
    P(DataInicio, TDateTime, Campo(QStringLiteral("dataInicio"), QStringLiteral("dataInicio"))) \
    P(MaxDate, TDateTime, Campo(QStringLiteral("maxdate"), QStringLiteral("maxdate")))         \
    P(Pagina, Integer, Campo(QStringLiteral("pagina"), QStringLiteral("pagina")))              \
    P(Empresa_id, Integer, Campo(QStringLiteral("empresa_id"), QStringLiteral("empresa_id")))  \
    P(Dados, Lista(T), Campo(QStringLiteral("dados"), QStringLiteral("dados")))                \
    P(QtdPagina, Integer, Campo(QStringLiteral("qtdpagina"), QStringLiteral("qtdpagina")))     \
    P(QtdRegistros, Integer, Campo(QStringLiteral("qtdregistros"), QStringLiteral("qtdregistros")))

template<class T>
class TAtualizacaoApp : public TqxObjeto
{
    QX_PROPRIEDADES(TAtualizacaoApp, QX_PROPS_TAtualizacaoApp)

public:
    // A change set filled from the request parameter "atualizacao" (JSON), whose company is
    // always empresaId, whatever the JSON says.
    static std::unique_ptr<TAtualizacaoApp> Parse(const TParametrosRequisicao &params, qint32 empresaId)
    {
        auto atualizacao = std::make_unique<TAtualizacaoApp>();
        TJsonBr::JsonToObject(params.value(QStringLiteral("atualizacao")), atualizacao.get());
        atualizacao->Empresa_id = empresaId;
        return atualizacao;
    }

    QString ToJSON() const { return TJsonBr::ObjectToJsonString(this, false); }
    QString ToGzip() const { return CompactarTexto(ToJSON()); }
    // As TqxEntidade::SaveToFile.
    QString SaveToFile(const QString &nome) const
    {
        return GravaJsonNaPastaBase(nome, TJsonBr::Instancia().ObjectToJson(this, false, true));
    }
};

// The descriptor of each instantiation, named after its item class.
template<class T>
const TqxClasse &TAtualizacaoApp<T>::ClasseEstatica()
{
    static const TqxClasse classe = [] {
        using QxEsta = TAtualizacaoApp<T>;
        TqxConstrutorClasse<QxEsta> construtor(QStringLiteral("DTO.AtualizacaoApp"),
                                               QStringLiteral("TAtualizacaoApp<") + T::ClasseEstatica().QualifiedName() + u'>');
        QX_PROPS_TAtualizacaoApp(QX_PROP_)
        return construtor.Constroi();
    }();
    return classe;
}
