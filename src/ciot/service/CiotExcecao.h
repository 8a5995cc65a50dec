#pragma once

#include "Exception.h"

#include <QString>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

// The class name (without namespaces) and the message of a caught exception, for the texts
// the CIOT screens show as "<class>: <message>".
struct TExcecaoCiot
{
    QString Classe;
    QString Mensagem;
};

inline TExcecaoCiot DescreveExcecaoCiot(const std::exception_ptr &erro)
{
    const auto nomeDe = [](const std::type_info &tipo) {
        int status = 0;
        char *nome = abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &status);
        QString texto = status == 0 && nome ? QString::fromLatin1(nome) : QString::fromLatin1(tipo.name());
        std::free(nome);
        return texto.section(QStringLiteral("::"), -1);
    };
    try {
        std::rethrow_exception(erro);
    } catch (const Exception &e) {
        return {nomeDe(typeid(e)), e.Message()};
    } catch (const std::exception &e) {
        return {nomeDe(typeid(e)), QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {QStringLiteral("Exception"), QStringLiteral("Erro desconhecido.")};
    }
}
