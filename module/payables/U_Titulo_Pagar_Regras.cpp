// The rules every payable title passes while it sits in the browse's dataset: defaults of a
// new title, the checks before it is stored, the steps after a store and when an edit
// begins, the deletion guards and the sales-order caption.
#include "module/payables/U_Titulo_Pagar.h"

#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payables/U_Titulo_Pagar_Ocorrencias.h"
#include "module/payables/U_Titulo_Pagar_p.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"

#include <QWidget>

#include <cmath>

using namespace titulopagar;

namespace {

const QString kDiasEmissao = QStringLiteral("p$dias_emissao_titulo_avulso");

void Recusa(const QString& texto, TMsgDlgType tipo = mtError, TWinControl* foco = nullptr) {
  MessageDlg(texto, tipo, mbOK);
  if (foco && foco->CanFocus()) foco->SetFocus();
  Abort();
}

bool VazioOuZero(const TField* f) { return f->IsNull() || f->AsString().isEmpty() || f->AsFloat() == 0; }

QString UsuarioMaiusculo() { return UsuarioBanco().trimmed().toUpper(); }

int Configuracao(const char* coluna) {
  return StrToIntDef(VarToStr(ValorConfiguracao(QString::fromLatin1(coluna))), 0);
}

double DiasEmissaoAvulso() {
  const Variant v = BuscaValorCampo(QStringLiteral("TAVRO_FIS.PARAMETRO_CONTABIL"), QStringLiteral("VALOR_N"),
                                    QStringLiteral("NOME"), {}, kDiasEmissao);
  return VarIsNull(v) ? 0 : StrToFloatDef(VarToStr(v), 0);
}

QString NomeDaEmpresa(const Variant& codigo) {
  return VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                  QStringLiteral("CODIGO_EMPRESA"), {}, codigo));
}

// Origin items of the detail after a store or when an edit begins.
void EscolhasDeOrigem(TDataSet* d) {
  TF_Titulo_Pagar_Detalhe* det = F_Titulo_Pagar_Detalhe;
  if (!det) return;
  TCustomRadioGroup* rg = det->RG_Origem;
  const auto item = [&](const char* caption, bool ligado) {
    const int i = det->ItemOrigem(QString::fromUtf8(caption));
    if (i < 0) return;
    if (QWidget* b = rg->ButtonWidget(i)) b->setEnabled(ligado);
  };
  if (Campo(d, "ORIGEM")->AsString() == QLatin1String("O")) {
    rg->SetEnabled(false);
  } else {
    rg->SetEnabled(true);
    item("Conversão", false);
  }
  item("Folha Pagamento", false);
  item("Adiantamento", det->AdiantamentoFornecedorDetalhe);
}

}  // namespace

bool TF_Titulo_Pagar::habilitarDataEmissao(TDataSet* DataSet) {
  return DataSet && DataSet->State() == dsInsert && Campo(DataSet, "ORIGEM")->AsString() == QLatin1String("D") &&
         DiasEmissaoAvulso() > 0;
}

void TF_Titulo_Pagar::Q_TituloPagarAfterInsert(TDataSet* d) {
  const auto campo = [d](const char* n) { return Campo(d, n); };
  campo("SEQUENCIAL_TITULO_PAGAR")->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_FIN.SQ_TITULO_PAGAR")));
  const int escolhida = StrToIntDef(VarToStr(Combo_Empresa->KeyValue()), 0);
  const Variant atual = EmpresaAtual();
  campo("CODIGO_EMPRESA")->SetValue(escolhida != 0 ? Variant(escolhida) : atual);
  campo("RAZAO_SOCIAL_EMPRESA")->SetAsString(NomeDaEmpresa(campo("CODIGO_EMPRESA")->Value()));
  const Variant local = BuscaValorCampo(QStringLiteral("TAVRO_FIN.PARAMETROS"), QStringLiteral("CODIGO_EMPRESA_LOCAL_TIT_PAGAR"),
                                        QStringLiteral("CODIGO_EMPRESA"), {}, atual);
  campo("CODIGO_EMPRESA_LOCAL")->SetValue(VarIsNull(local) || VarToStr(local).isEmpty() ? atual : local);
  campo("RAZAO_SOCIAL_LOCAL")->SetAsString(NomeDaEmpresa(campo("CODIGO_EMPRESA_LOCAL")->Value()));
  campo("CODIGO_USUARIO")->SetAsInteger(CodigoUsuarioBanco());
  campo("ORIGEM")->SetAsString(QStringLiteral("D"));
  campo("USUARIO_CRIACAO")->SetAsString(UsuarioBanco());
  campo("MODALIDADE_PAGAMENTO")->SetAsString(QStringLiteral("00"));
  for (const char* n : {"VALOR", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA",
                        "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS", "VALOR_CARTEIRA",
                        "TAXA_BOLETO"})
    campo(n)->SetAsFloat(0);
  if (TField* f = d->FindField(QStringLiteral("VALOR_FECHAMENTO_CAMBIO"))) f->SetAsFloat(0);
  campo("TIPO_DESCONTO")->SetAsString(QStringLiteral("P"));
  campo("DESC_TIPO_DESCONTO")->SetAsString(QStringLiteral("%"));

  // Duplicates first, then titles, then whatever else the user was granted.
  auto especie = NovaConsulta(QStringLiteral(
      "SELECT /*PRG #4043*/ E.SEQUENCIAL_ESPECIE_TITULO, E.CODIGO_ESPECIE, E.DESCRICAO\n"
      "  FROM TAVRO_FIN.ESPECIE_TITULO E, TAVRO_FIN.ESPECIE_TITULO_USUARIO U\n"
      " WHERE U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = :USUARIO\n"
      " ORDER BY DECODE(E.CODIGO_ESPECIE, 'DUP', 0, 'TIT', 1, 2), E.SEQUENCIAL_ESPECIE_TITULO"));
  especie->ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioMaiusculo());
  especie->Open();
  campo("SEQUENCIAL_ESPECIE_TITULO")->SetAsFloat(especie->IsEmpty() ? 0 : especie->Fields()[0]->AsFloat());
  campo("CODIGO_ESPECIE")->SetAsString(especie->IsEmpty() ? QString() : especie->Fields()[1]->AsString());
  campo("DESCRICAO_ESPECIE_TITULO")->SetAsString(especie->IsEmpty() ? QString() : especie->Fields()[2]->AsString());

  const Variant indice = BuscaValorCampo(QStringLiteral("TAVRO_FIS.EMPRESA"), QStringLiteral("CODIGO_INDICE"),
                                         QStringLiteral("CODIGO_EMPRESA"), {}, campo("CODIGO_EMPRESA")->Value());
  campo("CODIGO_INDICE")->SetValue(indice);
  campo("DESCRICAO_INDICE")->SetAsString(VarToStr(BuscaValorCampo(
      QStringLiteral("TAVRO_FIN.INDICE"), QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_INDICE"), {}, indice)));
  const QString formato = campo("VALOR")->DisplayFormat();
  for (const char* n : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"}) campo(n)->SetDisplayFormat(formato);
  campo("DATA_EMISSAO")->SetAsDateTime(Date());
}

void TF_Titulo_Pagar::Q_TituloPagarBeforePost(TDataSet* d) {
  const auto campo = [d](const char* n) { return Campo(d, n); };
  TF_Titulo_Pagar_Detalhe* det = F_Titulo_Pagar_Detalhe;
  const Variant chave = campo("SEQUENCIAL_TITULO_PAGAR")->Value();

  // 1, 2
  if (campo("MODALIDADE_PAGAMENTO")->IsNull()) campo("MODALIDADE_PAGAMENTO")->SetAsString(QStringLiteral("00"));
  if (campo("RAZAO_SOCIAL_FORNECEDOR")->IsNull()) Recusa(QStringLiteral("Fornecedor inexistente ou inativo!"));

  // 3, 4
  const Variant especie = BuscaValorCampo(QStringLiteral("TAVRO_FIN.ESPECIE_TITULO"), QStringLiteral("SEQUENCIAL_ESPECIE_TITULO"),
                                          QStringLiteral("CODIGO_ESPECIE"), {}, campo("CODIGO_ESPECIE")->AsString());
  if (VarIsNull(especie)) campo("SEQUENCIAL_ESPECIE_TITULO")->Clear();
  else campo("SEQUENCIAL_ESPECIE_TITULO")->SetAsFloat(StrToFloat(VarToStr(especie)));
  {
    auto q = NovaConsulta(QStringLiteral("SELECT /*PRG #4043*/ TAVRO_FIN.DESCRICAO_TITULO(:CHAVE) DESCRICAO FROM DUAL"));
    q->ParamByName(QStringLiteral("CHAVE")).SetValue(chave);
    q->Open();
    campo("FAVORECIDO")->SetAsString(q->Fields()[0]->AsString().left(40));
  }

  // 5. an academic title's enrolment belongs to the title's company
  if (campo("ORIGEM")->AsString() == QLatin1String("C")) {
    const int matricula = StrToInt(campo("DOCUMENTO")->AsString());
    auto q = NovaConsulta(QStringLiteral(
        "SELECT /*PRG #4043*/ COUNT(*) QTDE FROM TAVRO_ACAD.MATRICULA M, TAVRO_ACAD.SERIE S, TAVRO_ACAD.CURSO C\n"
        " WHERE M.ID_MATRICULA = :MATRICULA AND S.ID_SERIE = M.ID_SERIE AND C.ID_CURSO = S.ID_CURSO\n"
        "   AND C.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q->ParamByName(QStringLiteral("MATRICULA")).SetAsInteger(matricula);
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(campo("CODIGO_EMPRESA")->Value());
    bool pertence = false;
    try {
      q->Open();
      pertence = q->Fields()[0]->AsInteger() > 0;
    } catch (const EDatabaseError&) {
      pertence = false;  // no academic tables in this installation
    }
    if (!pertence) Recusa(QStringLiteral("A matrícula informada não pertence a mesma empresa do título!"));
  }

  // 6. distance between issue and due date when the title has cost rows
  if (det && det->Q_Custo_Titulo_Pagar->Active() && !det->Q_Custo_Titulo_Pagar->IsEmpty()) {
    const Variant dias = BuscaValorCampo(QStringLiteral("TAVRO_FIN.PARAMETROS"), QStringLiteral("DIAS_VENCIMENTO_FUTURO_PAGAR"),
                                         QStringLiteral("CODIGO_EMPRESA"), {}, campo("CODIGO_EMPRESA_LOCAL")->Value());
    const int limite = VarIsNull(dias) ? 0 : StrToIntDef(VarToStr(dias), 0);
    const double distancia = Trunc(campo("DATA_VENCIMENTO")->AsDateTime()) - Trunc(campo("DATA_EMISSAO")->AsDateTime());
    if (limite > 0 && distancia > limite)
      Recusa(QStringLiteral("Data vencimento maior que ") + IntToStr(limite) + QStringLiteral(" dias!"), mtInformation);
  }

  // 7. the supplier and its entity are active
  {
    auto q = NovaConsulta(QStringLiteral(
        "SELECT /*PRG #4043*/ SITUACAO, ID_ENTIDADE FROM TAVRO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR"));
    q->ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(campo("CODIGO_FORNECEDOR")->Value());
    q->Open();
    if (!q->IsEmpty()) {
      if (q->Fields()[0]->AsString() == QLatin1String("I"))
        Recusa(QStringLiteral("ATENÇÃO: Este fornecedor está inativo !"));
      if (!q->Fields()[1]->IsNull() && EntidadeAtiva(q->Fields()[1]->AsFloat()) == 0)
        Recusa(QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "));
    }
  }

  // 8. a contract title names a contract of its supplier
  if (campo("ORIGEM")->AsString() == QLatin1String("T") && campo("CONTRATO_CAMBIO")->AsInteger() == 0 &&
      VazioOuZero(campo("ID_CONTRATO_CAMBIO"))) {
    if (VazioOuZero(campo("ID_CONTRATO"))) Recusa(QStringLiteral("É necessário informar o contrato !"), mtWarning);
    auto q = NovaConsulta(QStringLiteral(
        "SELECT /*PRG #4043*/ COUNT(*) QTDE FROM TAVRO_FIN.CONTRATO C, TAVRO_FIN.TIPO_CONTRATO T\n"
        " WHERE C.ID_CONTRATO = :ID_CONTRATO AND T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO\n"
        "   AND T.TIPO IN ('FO', 'DP', 'CG')\n"
        "   AND (C.CODIGO_FORNECEDOR IS NULL OR C.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR)"));
    q->ParamByName(QStringLiteral("ID_CONTRATO")).SetValue(campo("ID_CONTRATO")->Value());
    q->ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(campo("CODIGO_FORNECEDOR")->Value());
    q->Open();
    if (q->Fields()[0]->AsInteger() == 0) Recusa(QStringLiteral("Este contrato não pertence a este fornecedor !"), mtWarning);
  }

  // 9. abatement from the title's occurrences
  {
    ConfereAbatimentos(QStringLiteral(":CHAVE"), chave);
    Q_Ocorrencias->Close();
    Q_Ocorrencias->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(chave);
    Q_Ocorrencias->Open();
    const double abatimento = Q_Ocorrencias->Fields()[0]->AsFloat();
    if (campo("ABATIMENTO")->IsNull() || std::fabs(campo("ABATIMENTO")->AsFloat() - abatimento) > 0.0000001)
      campo("ABATIMENTO")->SetAsFloat(abatimento);
  }

  // 10. permitted company and place of payment
  const auto permitida = [this](const Variant& empresa) {
    Q_ValidaEmpresa->Close();
    Q_ValidaEmpresa->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(empresa);
    Q_ValidaEmpresa->Open();
    return Q_ValidaEmpresa->Fields()[0]->AsInteger() > 0;
  };
  if (!permitida(campo("CODIGO_EMPRESA")->Value())) Recusa(QStringLiteral("Empresa não permitida para este usuário! "));
  if (!permitida(campo("CODIGO_EMPRESA_LOCAL")->Value()))
    Recusa(QStringLiteral("Local de Cobrança não permitido para este usuário! "));

  // 11. a discount needs its limit date
  if (campo("DESCONTO")->AsFloat() != 0 && campo("DATA_DESCONTO")->IsNull())
    Recusa(QStringLiteral("Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. Por "
                          "favor, verifique!"),
           mtError, det ? det->DBDateEdit4 : nullptr);

  // 12. the species is granted to the user
  {
    auto q = NovaConsulta(QStringLiteral(
        "SELECT /*PRG #4043*/ COUNT(*) QTDE FROM TAVRO_FIN.ESPECIE_TITULO_USUARIO\n"
        " WHERE ID_ESPECIE_TITULO = :ID_ESPECIE_TITULO AND USUARIO = :USUARIO"));
    q->ParamByName(QStringLiteral("ID_ESPECIE_TITULO")).SetValue(campo("SEQUENCIAL_ESPECIE_TITULO")->Value());
    q->ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioMaiusculo());
    q->Open();
    if (q->Fields()[0]->AsInteger() == 0)
      Recusa(QStringLiteral("Espécie de título não permitida para o usuário! Por favor, verifique!"), mtError,
             det ? det->DBEdit15 : nullptr);
  }

  // 13
  campo("TIPO_DESCONTO")->SetAsString(campo("DESC_TIPO_DESCONTO")->AsString() == QLatin1String("%") ? QStringLiteral("P")
                                                                                                      : QStringLiteral("V"));

  // 14. issue-date window of a new manual title
  if (habilitarDataEmissao(d)) {
    const double n = DiasEmissaoAvulso();
    const TDateTime hoje = Date();
    const TDateTime primeiro = hoje - n;
    const TDateTime emissao = Trunc(campo("DATA_EMISSAO")->AsDateTime());
    if (emissao >= primeiro && emissao <= hoje) {
      if (det) {
        det->DBDateEdit1->SetEnabled(false);
        det->DBDateEdit1->SetColor(clMenu);
      }
    } else {
      Application->MessageBox(QStringLiteral("Data de Emissão não permitida!") + QStringLiteral("\n") +
                                  QStringLiteral(" Informe uma data entre ") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), primeiro) +
                                  QStringLiteral(" e ") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), hoje),
                              QStringLiteral("Atenção"), MB_ICONWARNING | MB_OK);
      Abort();
    }
  }

  // 15. the favoured party's account
  if (campo("CODIGO_FAVORECIDO")->AsFloat() <= 0) {
    campo("ID_CONTA_CORRENTE_ENTIDADE")->Clear();
    return;
  }
  {
    auto q = NovaConsulta(QStringLiteral(
        "SELECT /*PRG #4043*/ MIN(C.ID_CONTA_CORRENTE_ENTIDADE) ID\n"
        "  FROM TAVRO_FIN.CONTA_CORRENTE_ENTIDADE C, TAVRO_MAT.FORNECEDOR F, TAVRO_MAT.FORNECEDOR FAV\n"
        " WHERE F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR AND FAV.CODIGO_FORNECEDOR = :CODIGO_FAVORECIDO\n"
        "   AND C.ID_ENTIDADE = F.ID_ENTIDADE AND C.ID_ENTIDADE_FAVORECIDO = FAV.ID_ENTIDADE"));
    q->ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(campo("CODIGO_FORNECEDOR")->Value());
    q->ParamByName(QStringLiteral("CODIGO_FAVORECIDO")).SetValue(campo("CODIGO_FAVORECIDO")->Value());
    q->Open();
    campo("ID_CONTA_CORRENTE_ENTIDADE")->SetValue(q->Fields()[0]->Value());
  }
  if (d->State() == dsEdit && VarToStr(campo("CODIGO_FAVORECIDO")->OldValue()) != campo("CODIGO_FAVORECIDO")->AsString() &&
      Configuracao("APROVACAO_PAGAMENTO") == 1) {
    auto q = NovaConsulta(QStringLiteral(
        "SELECT /*PRG #4043*/ T.SITUACAO_APROVACAO, E.NECESSITA_APROVACAO\n"
        "  FROM TAVRO_FIN.TITULO_PAGAR T, TAVRO_FIN.ESPECIE_TITULO E\n"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO"));
    q->ParamByName(QStringLiteral("CHAVE")).SetValue(chave);
    q->Open();
    if (!q->IsEmpty() && q->Fields()[0]->AsString() == QLatin1String("A") && q->Fields()[1]->AsInteger() == 1)
      Recusa(QStringLiteral("Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário desfaça o "
                            "processo de aprovação!"));
  }
}

void TF_Titulo_Pagar::Q_TituloPagarAfterPost(TDataSet* d) {
  TF_Titulo_Pagar_Detalhe* det = F_Titulo_Pagar_Detalhe;
  if (!det) return;
  det->GeraCustoTituloPagar();
  if (Configuracao("UTILIZA_REPLICACAO_DADOS") == 1 && !Campo(d, "CODIGO_EMPRESA")->IsNull()) {
    det->DBEdit20->SetReadOnly(true);
    det->DBEdit20->SetColor(clMenu);
    det->b_Empresa->SetEnabled(false);
  }
  EscolhasDeOrigem(d);
  det->desabilita_origem_avulso();
}

void TF_Titulo_Pagar::Q_TituloPagarAfterEdit(TDataSet* d) {
  Campo(d, "VALOR_LIQUIDO")->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
  EscolhasDeOrigem(d);
  if (F_Titulo_Pagar_Detalhe) F_Titulo_Pagar_Detalhe->desabilita_origem_avulso();
  auto q = NovaConsulta(QStringLiteral(
      "SELECT /*PRG #4043*/ SITUACAO_APROVACAO, DATA_VENCIMENTO FROM TAVRO_FIN.TITULO_PAGAR\n"
      " WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
  q->ParamByName(QStringLiteral("CHAVE")).SetValue(Campo(d, "SEQUENCIAL_TITULO_PAGAR")->Value());
  q->Open();
  if (q->IsEmpty()) return;
  const QString situacao = q->Fields()[0]->AsString();
  Campo(d, "SITUACAO_APROVACAO")->SetValue(q->Fields()[0]->Value());
  Campo(d, "SITUACAO")->SetAsString(DescricaoSituacao(situacao));
  if (q->Fields()[1]->AsString() != Campo(d, "DATA_VENCIMENTO")->AsString())
    Campo(d, "DATA_VENCIMENTO")->SetValue(q->Fields()[1]->Value());
}

void TF_Titulo_Pagar::Q_TituloPagarBeforeDelete(TDataSet* d) {
  if (v_origem != QLatin1String("O")) {
    const QString origem = Campo(d, "ORIGEM")->AsString();
    if (origem == QLatin1String("M") || origem == QLatin1String("T") || origem == QLatin1String("A") ||
        origem == QLatin1String("O"))
      Recusa(QStringLiteral("Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, Adiantamentos e "
                            "Conversão por suas respectivas Telas!"),
             mtInformation);
  }
  if (Configuracao("APROVACAO_PAGAMENTO") != 1) return;
  auto q = NovaConsulta(QStringLiteral(
      "SELECT /*PRG #4043*/ NVL(SUM(DECODE(TIPO, 'A', 1, 0)), 0) APROVADO, NVL(SUM(DECODE(TIPO, 'V', 1, 0)), 0) VISTADO,\n"
      "       NVL(SUM(DECODE(TIPO, 'R', 1, 0)), 0) REPROVADO\n"
      "  FROM TAVRO_FIN.TITULO_PAGAR_APROVACAO WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
  q->ParamByName(QStringLiteral("CHAVE")).SetValue(Campo(d, "SEQUENCIAL_TITULO_PAGAR")->Value());
  q->Open();
  if (q->Fields()[0]->AsInteger() > 0)
    Recusa(QStringLiteral("Atenção! Não é permitido excluir um título já aprovado!"), mtInformation);
  if (q->Fields()[1]->AsInteger() > 0)
    Recusa(QStringLiteral("Atenção! Não é permitido excluir um título já vistado!"), mtInformation);
  if (q->Fields()[2]->AsInteger() > 0)
    Recusa(QStringLiteral("Atenção! Não é permitido excluir um título reprovado!"), mtInformation);
}

void TF_Titulo_Pagar::Q_TituloPagarAfterScroll(TDataSet* d) {
  TF_Titulo_Pagar_Detalhe* det = F_Titulo_Pagar_Detalhe;
  if (!det) return;
  const TField* ordem = Campo(d, "ID_ORDEM_VENDA");
  det->lbl_ordem_venda->SetCaption(
      ordem->IsNull() ? QString()
                      : VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_VEN.ORDEM_VENDA"), QStringLiteral("DESCRICAO"),
                                                 QStringLiteral("ID_ORDEM_VENDA"), {}, ordem->Value())));
}
