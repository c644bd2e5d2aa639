#pragma once
// Tax routines shared by the line editors of incoming invoices: situation-code and CFOP
// checks, the looks of the tax value edits, ICMS relief and DIFAL. Every routine that reads
// the database opens its own query and keeps nothing between calls.
#include <QString>

#include "platform/rtl/DateTime.h"

class TCustomEdit;
class TDBCheckBox;
class TDBText;

// The looks of a value edit beside a release box (no box: nothing changes).
bool HabilitaCampoLiberado(TCustomEdit& Valor, TDBCheckBox* Liberado);
bool HabilitaLiberacaoISS(TCustomEdit& Base, TCustomEdit& Aliquota, TCustomEdit& Valor, TDBCheckBox* Liberado);

// False after an error box (or, for PIS/COFINS, a tax type the edits do not know).
bool ValidaSituacaoTributariaICMS(const QString& CST, bool Valida, TCustomEdit& Aliquota, double TransferenciaICMS,
                                  TCustomEdit& Valor, TDBCheckBox* Liberado, const QString& CategoriaEntrada,
                                  double RegimeEspecial);
bool ValidaSituacaoTributariaIPI(const QString& CST, bool Valida, TCustomEdit& Aliquota, TCustomEdit& Valor,
                                 TDBCheckBox* Liberado);
bool ValidaSituacaoTributariaPisCofins(const QString& CST, bool Valida, TCustomEdit& AliquotaPis, TCustomEdit& ValorPis,
                                       TCustomEdit& AliquotaCofins, TCustomEdit& ValorCofins,
                                       TDBCheckBox* LiberadoPis, TDBCheckBox* LiberadoCofins);

bool ValidaCFOPEntrada(double CFOP);
bool ValidaTipoCreditoCFOP(TDBText& Descricao, double CFOP, double TipoCredito);
bool ValidaBaseCreditoCFOP(TDBText& Descricao, double CFOP, double BaseCredito);
bool ValidaPisCofinsPessoaFisica(const QString& CST, double Fornecedor);

void CalculaDesoneracaoICMS(double& ValorICMS, double& ValorDesonerado, double Base, double Aliquota,
                            double AliquotaDesoneracao);

// "U" single base (the default), "D" double base, or what the parameters hold.
void FormaCalculoDifal(const QString& CST, const QString& UFOrigem, const QString& UFDestino, double Fornecedor,
                       double Material, double CategoriaEntrada, double NaturezaEstabelecimento,
                       double EnquadramentoEstabelecimento, double ClassificacaoFiscal, double CFOP,
                       TDateTime DataEntrada, QString& Forma);
double DiferencialAliquota(double AliquotaInterna, double AliquotaOrigem);
double CalculaBaseDifAliquota(const QString& Forma, double ValorMercadoria, double Diferencial, double AliquotaOrigem,
                              double AliquotaInterna, double LiberaBase, double BaseInformada);
double CalculaValorDifAliquota(const QString& Forma, double ValorMercadoria, double Diferencial,
                               double AliquotaOrigem, double AliquotaInterna, double Base);
void CalculaDifal(const QString& Forma, double& ValorDifal, double& BaseDifal, double ValorMercadoria,
                  double Diferencial, double AliquotaOrigem, double AliquotaInterna, double LiberaBase,
                  double BaseInformada);

void CodificaURL(const QString& Texto, QString& Codificado);
