// The routing buttons: the listed orders and a load's vehicle sent to the router (the router's
// return is in MonitoramentoRotas.cpp).
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"

#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "platform/data/DBTables.h"

using monitoramento::Num;

// Sends each listed order after the records it depends on: customer group, state and city,
// reference point, products, then the order and its items. A step is skipped when its integration
// id is already filled, so a repeated run does not resend what has one. The first step that fails
// ends the whole operation, leaving the remaining orders untouched. The send methods receive no
// order number, so they depend on the members set in these loops.
QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido(double AIdAPI, const QString& AIntegracao) {
  if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
  if (!Autenticacao(AIdAPI, QStringLiteral("Authenticate"))) return {};
  // The orders whoever opened the form listed under key 1.
  TQuery pedidos;
  pedidos.SetDatabaseName(QStringLiteral("Data_Base"));
  pedidos.SQL().SetText(QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO FROM TAVRO_VEN.PEDIDO P\n"
                                       " WHERE P.SEQUENCIAL_PEDIDO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = :CHAVE)\n"
                                       " ORDER BY P.SEQUENCIAL_PEDIDO"));
  pedidos.ParamByName(QStringLiteral("CHAVE")).SetAsInteger(1);
  pedidos.Open();
  const auto nulo = [](const TQuery& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->IsNull(); };
  // Closes and reopens the item query for the current order, because an open dataset would not
  // show the integration ids stored since it was read.
  const auto abreItens = [this] {
    Q_ItemPedido->Close();
    Q_ItemPedido->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
    Q_ItemPedido->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(vSequencialPedido);
    Q_ItemPedido->Open();
  };
  for (pedidos.First(); !pedidos.Eof(); pedidos.Next()) {
    // Set before openQuerys and abreItens, since the order is handed over through this member and
    // not as an argument.
    vSequencialPedido = pedidos.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat();
    const QString numero = Num(vSequencialPedido);
    exibirLog(QStringLiteral("Integrando Pedido ") + numero + QStringLiteral("..."), clBlack);
    openQuerys(QStringLiteral("EnviaPedidoRavex"));
    if (nulo(*Q_ValidaClienteRavex, "TIPO_CLIENTE_INTEGRACAO_RAVEX") &&
        !enviarGrupoReferencia(AIdAPI, QStringLiteral("enviarGrupoReferencia")))
      return {};
    // Read again because the customer group may just have been sent, and the tests that follow
    // need the current values.
    openQuerys(QStringLiteral("EnviaPedidoRavex"));
    // The state is looked at only when the city has no id, and it is resolved first because the
    // city's look-up needs it.
    if (nulo(*Q_Pedido, "ID_CIDADE_RAVEX")) {
      if (nulo(*Q_Pedido, "ID_UF_RAVEX") && !ObterEstado(AIdAPI, QStringLiteral("obterEstado"))) return {};
      // Read again, so the city's look-up carries the state's id just stored.
      openQuerys(QStringLiteral("EnviaPedidoRavex"));
      if (nulo(*Q_Pedido, "ID_CIDADE_RAVEX") && !ObterCidade(AIdAPI, QStringLiteral("obterCidade"))) return {};
    } else {
      exibirLog(QString::fromUtf8("Cidade e Estado já parametrizados..."), clBlack);
    }
    if (nulo(*Q_ValidaClienteRavex, "CLIENTE_INTEGRACAO_RAVEX")) {
      openQuerys(QStringLiteral("EnviaPedidoRavex"));
      // The return value tells whether the check itself worked, and vExistePontoReferencia whether
      // the point was found. The point is sent only when the check worked and found none.
      if (!validarPontoReferencia(AIdAPI, QStringLiteral("validarPontoReferencia"))) return {};
      if (!vExistePontoReferencia && !enviarPontoReferencia(AIdAPI, QStringLiteral("enviarPontoReferencia"))) return {};
    }
    abreItens();
    // All products go out before the order, in a pass of their own, so that the item pass further
    // down can rely on them.
    for (Q_ItemPedido->First(); !Q_ItemPedido->Eof(); Q_ItemPedido->Next()) {
      vSequencialProduto = Q_ItemPedido->FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO"))->AsFloat();
      if (nulo(*Q_ItemPedido, "PROD_INTEGRACAO_RAVEX") && !enviarProdutos(AIdAPI, QStringLiteral("enviarProdutos"))) return {};
    }
    openQuerys(QStringLiteral("EnviaPedidoRavex"));
    if (nulo(*Q_Pedido, "PED_INTEGRACAO_RAVEX") && !enviarPedido(AIdAPI, QStringLiteral("enviarPedido"))) return {};
    abreItens();
    int tratados = 0;
    // The expected number of items comes from a column of the first row, so an empty query needs
    // its own case and gives 0.
    const int total = Q_ItemPedido->IsEmpty() ? 0 : Q_ItemPedido->FieldByName(QStringLiteral("TOTAL_REGISTRO"))->AsInteger();
    for (Q_ItemPedido->First(); !Q_ItemPedido->Eof(); Q_ItemPedido->Next()) {
      vSequencialItemPedido = Q_ItemPedido->FieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))->AsFloat();
      if (nulo(*Q_ItemPedido, "ITEM_INTEGRACAO_RAVEX") && !enviarItensPedido(AIdAPI, QStringLiteral("enviarItensPedido"))) return {};
      // Items that already had an id are counted too. With three items, one of them sent earlier,
      // the counter still reaches 3 and matches the total. An order without items compares 0 with
      // 0 and is marked as well.
      ++tratados;
    }
    if (tratados == total) {
      Q_PedidoIntegracao->Close();
      Q_PedidoIntegracao->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(vSequencialPedido);
      Q_PedidoIntegracao->Open();
      TQuery q;
      q.SetDatabaseName(QStringLiteral("Data_Base"));
      // Keeps one integration row per order: inserted when missing, changed to 'E' when in another
      // situation, and left alone when it is already 'E'.
      if (Q_PedidoIntegracao->IsEmpty()) {
        q.SQL().SetText(QStringLiteral(
            "INSERT INTO TAVRO_VEN.PEDIDO_INTEGRACAO (ID_PEDIDO_INTEGRACAO, SEQUENCIAL_PEDIDO, SITUACAO_PEDIDO,\n"
            "       SITUACAO_INTEGRACAO, NOME_ARQUIVO)\n"
            "VALUES (:ID_PEDIDO_INTEGRACAO, :SEQUENCIAL_PEDIDO, 'F', 'E', 'API')"));
        q.ParamByName(QStringLiteral("ID_PEDIDO_INTEGRACAO")).SetAsFloat(Sequence(QStringLiteral("tavro_ven.sq_pedido_integracao")));
        q.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(vSequencialPedido);
        q.ExecSQL();
      } else if (Q_PedidoIntegracao->FieldByName(QStringLiteral("SITUACAO_INTEGRACAO"))->AsString() != QLatin1String("E")) {
        q.SQL().SetText(QStringLiteral("UPDATE TAVRO_VEN.PEDIDO_INTEGRACAO SET SITUACAO_INTEGRACAO = 'E'\n"
                                       " WHERE ID_PEDIDO_INTEGRACAO = :ID_PEDIDO_INTEGRACAO"));
        q.ParamByName(QStringLiteral("ID_PEDIDO_INTEGRACAO"))
            .SetAsFloat(Q_PedidoIntegracao->FieldByName(QStringLiteral("ID_PEDIDO_INTEGRACAO"))->AsFloat());
        q.ExecSQL();
      }
      exibirLog(QStringLiteral("Pedido ") + numero + QStringLiteral(" integrado com sucesso..."), clGreen);
    }
    exibirLog(QStringLiteral("...................................."), clBlack);
  }
  return {};
}

// Sends the vehicle of a load, preceded by its type when that has no integration id. The returned
// text is empty on each path; progress and failures are not reported through it.
QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga(double AIdAPI, const QString& AIntegracao) {
  if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
  if (!Autenticacao(AIdAPI, QStringLiteral("Authenticate"))) return {};
  // The load's vehicle, unless whoever opened the form named another.
  double veiculo = vCodigoVeiculo;
  if (veiculo == 0) {
    TQuery r;
    r.SetDatabaseName(QStringLiteral("Data_Base"));
    r.SQL().SetText(QStringLiteral("SELECT NVL(R.CODIGO_VEICULO, 0) CODIGO_VEICULO FROM TAVRO_VEN.ROMANEIO R\n"
                                   " WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"));
    r.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
    r.Open();
    // A missing list and a list without a vehicle both give 0, the same value that marks
    // vCodigoVeiculo as not chosen.
    veiculo = r.IsEmpty() ? 0 : r.FieldByName(QStringLiteral("CODIGO_VEICULO"))->AsFloat();
  }
  for (TQuery* q : {Q_TipoVeiculo.get(), Q_Veiculo.get()}) {
    q->Close();
    q->ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO")).SetAsFloat(veiculo);
    q->Open();
  }
  if (Q_TipoVeiculo->FieldByName(QStringLiteral("ID_INTEGRACAO_RAVEX"))->IsNull() &&
      !enviarTipoVeiculo(AIdAPI, QStringLiteral("enviarTipoVeiculo")))
    return {};
  // Reopened with the parameter bound above, so that the row reflects what sending the vehicle
  // type may have stored.
  Q_Veiculo->Close();
  Q_Veiculo->Open();
  // Reset here because the look-up runs only when the vehicle has a CNPJ_CPF. Without this, a
  // value left by an earlier load would decide the last test.
  vExisteTransportadora = false;
  if (!Q_Veiculo->FieldByName(QStringLiteral("CNPJ_CPF"))->IsNull()) {
    if (!localizarTransportadora(AIdAPI, QStringLiteral("localizarTransportadora"))) return {};
    if (!vExisteTransportadora) exibirLog(QString::fromUtf8("Transportadora não localizada"), clHighlight);
  }
  // The vehicle is sent only when no carrier was located and it has no EQUIPAMENTOID yet. Its
  // result is not tested because no step follows.
  if (!vExisteTransportadora && Q_Veiculo->FieldByName(QStringLiteral("EQUIPAMENTOID"))->IsNull())
    enviarVeiculoRavex(AIdAPI, QStringLiteral("enviarVeiculo"));
  return {};
}
