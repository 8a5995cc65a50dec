#include "uDMUteis.h"

#include "uDM1.h"

using namespace Qt::StringLiterals;

TDMUteis *DMUteis = nullptr;

TDMUteis::TDMUteis()
    : QListaUsuario(TDM1::GetConn()), QFuncionarioCartao(TDM1::GetConn()), qInsereOperacoes(TDM1::GetConn())
{
    QListaUsuario.SetSQL(u"SELECT f.codfuncionario, f.administrador, f.inativo FROM funcionario f WHERE "
                         u"f.codfuncionario=:CODFUNCIONARIO AND f.senha=:SENHA"_s);
    QFuncionarioCartao.SetSQL(u"select codfuncionario, usuario, senha, nome, administrador, inativo from funcionario "
                              u"where codfuncionario=:codfuncionario"_s);
    qInsereOperacoes.SetSQL(u"insert into operacaoadm( formulario, codusuario, dataoperacao, tipooperacao ) values "
                            u"( :formulario, :codusuario, :dataoperacao, :tipooperacao);"_s);
    if (!DMUteis)
        DMUteis = this;
}

TDMUteis::~TDMUteis()
{
    if (DMUteis == this)
        DMUteis = nullptr;
}
