#include "BancoCiot.h"
#include "PapelDeTeste.h"

#include "service/qxCiotOperacaoUnica.h"

#include "Controller.Ciot.h"

using namespace Qt::StringLiterals;

namespace {

using CiotFuncoesParecidas = BancoCiot;

// Where another role may create beside the tables and has put there look-alikes of every function
// of the program: the program's checks of a contractor's operation, its writing of a CIOT row (the
// database's triggers) and its accent-free search run none of them.
TEST_F(CiotFuncoesParecidas, ProgramaNaoRodaNenhuma)
{
    PapelDeTeste outro(Banco());
    CriaFuncoesParecidas(Banco(), outro);

    TCiot ciot;
    ciot.Tipo_documento = u"CTe"_s;
    ciot.Cod_documento = 7;
    ciot.Rota_usada = u"ANTT"_s;
    ciot.Status = u"Pendente"_s;
    ciot.Id_operacao = u"OP0000000001"_s;
    ciot.Cnpjcpf_contratante = u"33444555000166"_s;
    ASSERT_NO_THROW(ControllerCiot::Gravar(ciot));
    ASSERT_GT(ciot.Codciot, 0);
    ciot.Status = u"Gerado"_s;
    ciot.Numero_ciot = u"123456789012"_s;
    ASSERT_NO_THROW(ControllerCiot::Gravar(ciot));

    EXPECT_TRUE(LinhaVivaCiot(ciot));
    EXPECT_FALSE(DeclaradaAntesDosIdentificadoresCiot(ciot));
    const auto viva = OperacaoVivaCiot(u"CTe"_s, 7, u"33.444.555/0001-66"_s, 0);
    ASSERT_TRUE(viva);
    EXPECT_EQ(viva->Codciot, ciot.Codciot);
    const TImpedimentoCiot impedimento = ImpedimentoDoContratanteCiot(u"CTe"_s, 7, u"33444555000166"_s);
    EXPECT_EQ(impedimento.Tipo, TImpedimentoCiot::TTipo::EmVigor);
    const auto dao = ControllerCiot::DAO();
    EXPECT_EQ(dao->AddWhere(u"status"_s, u"gérado"_s, twLikeSemAcento).Find().Itens().Count(), 1);

    EXPECT_EQ(ChamadasDasParecidas(Banco()), QStringList{});
}

} // namespace
