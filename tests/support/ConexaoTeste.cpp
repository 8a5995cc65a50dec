#include "ConexaoTeste.h"

std::unique_ptr<Connection> ConexaoDeTeste(const BancoTeste &banco)
{
    auto conexao = std::make_unique<Connection>();
    const ServidorTeste &s = banco.Servidor();
    conexao->SetProviderName(s.Provedor());
    conexao->SetServer(s.host);
    conexao->SetPort(s.porta);
    conexao->SetUsername(s.usuario);
    conexao->SetPassword(s.senha);
    conexao->SetDatabase(banco.Nome());
    conexao->Connect();
    return conexao;
}
