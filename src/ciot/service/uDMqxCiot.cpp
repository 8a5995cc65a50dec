/*
 * Sets up the CIOT component with the route's settings and links it to the mail member.
 */
#include "uDMqxCiot.h"

using namespace Qt::StringLiterals;

TDMqxCiot::TDMqxCiot() : RORuVUVO1(TREZaVOv::Novo<TRORuVUVO>())
{
    ZORoMail1.Host = u"127.0.0.1"_s;
    ZORoMail1.Port = 25;
    ZORoMail1.SetSSL(false);
    ZORoMail1.Tentativas = 3;
    ZORoMail1.DefaultCharset = u"UTF-8"_s;
    TConfiguracoesCIOT &c = RORuVUVO1->Configuracoes();
    c.Geral().SetFormatoAlerta(u"%DESCRICAO%: %MSG%"_s);
    c.Arquivos().AdicionarLiteral = true;
    c.WebServices().SetUF(u"SP"_s);
    RORuVUVO1->SetMAIL(&ZORoMail1);
}

TDMqxCiot::~TDMqxCiot()
{
    // Unlinked while both still exist; the component, declared last, is destroyed before the mail
    // object.
    RORuVUVO1->SetMAIL(nullptr);
}
