#include "Exemplos.h"

#include <map>

#include "platform/vendor/NFeXml.h"

namespace fakesefaz {

namespace {

// ICMS fields of each tag, as the item query writes them (ids in upper case).
const std::map<QString, QStringList>& camposIcms() {
  static const std::map<QString, QStringList> m = {
      {"00", {"MODBC_N13=3", "VBC_N15=100.00", "PICMS_N16=18.0000", "VICMS_N17=18.00"}},
      {"02", {"QBCMONO_N37A=10.0000", "ADREMICMS_N37B=1.2000", "VICMSMONO_N37C=12.00"}},
      {"10", {"MODBC_N13=3", "VBC_N15=100.00", "PICMS_N16=18.0000", "VICMS_N17=18.00", "MODBCST_N18=4",
              "PMVAST_N19=40.0000", "VBCST_N21=140.00", "PICMSST_N22=18.0000", "VICMSST_N23=7.20"}},
      {"20", {"MODBC_N13=3", "PREDBC_N14=33.3300", "VBC_N15=66.67", "PICMS_N16=18.0000", "VICMS_N17=12.00",
              "VICMSDESON_N28A=6.00", "MOTDESICMS_N28=9", "INDDEDUZDESON_N28B=0"}},
      {"30", {"MODBCST_N18=4", "VBCST_N21=140.00", "PICMSST_N22=18.0000", "VICMSST_N23=7.20"}},
      {"40", {}},
      {"41", {}},
      {"50", {}},
      {"51", {"MODBC_N13=3", "VBC_N15=100.00", "PICMS_N16=18.0000", "VICMSOP_N16A=18.00", "PDIF_N16B=100.0000",
              "VICMSDIF_N16C=18.00", "VICMS_N17=0.00"}},
      {"60", {"VBCSTRET_N26=100.00", "PST_N26A=18.0000", "VICMSSUBSTITUTO_N26B=0.00", "VICMSSTRET_N27=18.00"}},
      {"70", {"MODBC_N13=3", "PREDBC_N14=10.0000", "VBC_N15=90.00", "PICMS_N16=18.0000", "VICMS_N17=16.20",
              "MODBCST_N18=4", "VBCST_N21=126.00", "PICMSST_N22=18.0000", "VICMSST_N23=6.48"}},
      {"90", {"MODBC_N13=3", "VBC_N15=100.00", "PICMS_N16=12.0000", "VICMS_N17=12.00"}},
      {"101", {"PCREDSN_N29=2.5600", "VCREDICMSSN_N30=2.56"}},
      {"102", {}},
      {"103", {}},
      {"201", {"MODBCST_N18=4", "VBCST_N21=140.00", "PICMSST_N22=18.0000", "VICMSST_N23=7.20", "PCREDSN_N29=2.5600",
               "VCREDICMSSN_N30=2.56"}},
      {"202", {"MODBCST_N18=4", "VBCST_N21=140.00", "PICMSST_N22=18.0000", "VICMSST_N23=7.20"}},
      {"300", {}},
      {"400", {}},
      {"500", {"VBCSTRET_N26=100.00", "PST_N26A=18.0000", "VICMSSTRET_N27=18.00"}},
      {"900", {"MODBC_N13=3", "VBC_N15=100.00", "PICMS_N16=12.0000", "VICMS_N17=12.00"}},
  };
  return m;
}

}  // namespace

QString ChaveExemplo(const OpcoesExemplo& o) {
  const QString base = QStringLiteral("35") + o.dhEmi.mid(2, 2) + o.dhEmi.mid(5, 2) + o.cnpj + QStringLiteral("55") +
                       QStringLiteral("001") + o.nNF.rightJustified(9, u'0') + QStringLiteral("1") + o.cNF;
  return base + QString::number(vendor::nfe::DigitoChave(base));
}

QStringList TagsIcmsExemplo(bool simples) {
  QStringList out;
  for (const auto& [cst, campos] : camposIcms())
    if ((cst.size() == 3) == simples) out << cst;
  return out;
}

QString Tx2Exemplo(const OpcoesExemplo& o) {
  const QString chave = ChaveExemplo(o);
  QStringList l;
  auto add = [&l](const QString& s) { l << s; };
  add(QStringLiteral("INCLUIR"));
  const QString doc = QStringLiteral(
      "VERSAO_A02=4.00\nID_A03=NFe%1\nCUF_B02=35\nCNF_B03=%2\nNATOP_B04=VENDA DE MERCADORIA\nMOD_B06=55\nSERIE_B07=1\n"
      "NNF_B08=%3\nDHEMI_B09=%4\nDHSAIENT_B10=%4\nTPNF_B11=1\nIDDEST_B11A=1\nCMUNFG_B12=3550308\nTPIMP_B21=1\nTPEMIS_B22=1\n"
      "CDV_B23=%5\nTPAMB_B24=2\nFINNFE_B25=1\nINDFINAL_B25A=0\nINDPRES_B25B=9\nINDINTERMED_B25C=0\nPROCEMI_B26=0\n"
      "VERPROC_B27=TAVRO 1.0\nCNPJ_C02=%6\nXNOME_C03=EMPRESA DEMONSTRACAO LTDA\nXFANT_C04=DEMO\n"
      "XLGR_C06=RUA DAS FLORES\nNRO_C07=100\nXBAIRRO_C09=CENTRO\nCMUN_C10=3550308\nXMUN_C11=SAO PAULO\nUF_C12=SP\n"
      "CEP_C13=01001000\nCPAIS_C14=1058\nXPAIS_C15=BRASIL\nFONE_C16=1133334444\nIE_C17=111222333444\nCRT_C21=%7\n"
      "CNPJ_E02=98765432000198\nXNOME_E04=NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL\n"
      "XLGR_E06=AVENIDA BRASIL\nNRO_E07=2000\nXCPL_E08=GALPAO 3\nXBAIRRO_E09=JARDIM AMERICA\nCMUN_E10=3304557\n"
      "XMUN_E11=RIO DE JANEIRO\nUF_E12=RJ\nCEP_E13=20040002\nCPAIS_E14=1058\nXPAIS_E15=BRASIL\nFONE_E16=2122223333\n"
      "INDIEDEST_E16A=1\nIE_E17=77788899\nEMAIL_E19=compras@cliente.com.br\n"
      "VBC_W03=%8\nVICMS_W04=%9\nVICMSDESON_W04A=0.00\nVFCP_W04H=0.00\nVBCST_W05=0.00\nVST_W06=0.00\n"
      "VFCPST_W06A=0.00\nVFCPSRRET_W06B=0.00\nVPROD_W07=%10\nVFRETE_W08=0.00\nVSEG_W09=0.00\nVDESC_W10=0.00\n"
      "VII_W11=0.00\nVIPI_W12=0.00\nVIPIDEVOL_W12A=0.00\nVPIS_W13=0.00\nVCOFINS_W14=0.00\nVOUTRO_W15=0.00\nVNF_W16=%10\n"
      "VTOTTRIB_W16A=0.00\nMODFRETE_X02=0\nINFCPL_Z03=PEDIDO 4455 - ENTREGA EM HORARIO COMERCIAL\ndEmi_B09=\n"
      "impressora=PDF\nIDDEST_B11a=1");
  const double vItem = 100.0;
  const int n = o.itens;
  QString texto = doc.arg(chave, o.cNF, o.nNF, o.dhEmi, chave.right(1), o.cnpj, o.simples ? QStringLiteral("1") : QStringLiteral("3"))
                      .arg(QString::number(n * vItem, 'f', 2), QString::number(n * 18.0, 'f', 2),
                           QString::number(n * vItem, 'f', 2));
  l << texto.split(u'\n');
  if (o.todosOsGrupos) {
    l << QStringList{QStringLiteral("CNPJ_G02=98765432000198"), QStringLiteral("XNOME_G02E=CLIENTE CENTRO DE DISTRIBUICAO"),
                     QStringLiteral("XLGR_G03=RODOVIA DUTRA"), QStringLiteral("NRO_G04=KM 200"),
                     QStringLiteral("XBAIRRO_G06=DISTRITO INDUSTRIAL"), QStringLiteral("CMUN_G07=3304557"),
                     QStringLiteral("XMUN_G08=RIO DE JANEIRO"), QStringLiteral("UF_G09=RJ"),
                     QStringLiteral("TPENTEGOV_B32=1"), QStringLiteral("PREDUTOR_B33=10.0000"), QStringLiteral("TPOPERGOV_B34=1"),
                     QStringLiteral("VBCIBSCBS_W35=100.00"), QStringLiteral("VDIF_W38=0.00"),
                     QStringLiteral("VDEVTRIB_W39=0.00"), QStringLiteral("VIBSUF_W40=0.10"), QStringLiteral("VDIF_W42=0.00"),
                     QStringLiteral("VDEVTRIB_W43=0.00"), QStringLiteral("VIBSMUN_W44=0.00"), QStringLiteral("VIBS_W45=0.10"),
                     QStringLiteral("VCREDPRES_W46=0.00"), QStringLiteral("VCREDPRESCONDSUS_W47=0.00"),
                     QStringLiteral("VDIF_W51=0.00"), QStringLiteral("VDEVTRIB_W52=0.00"), QStringLiteral("VCBS_W53=0.90"),
                     QStringLiteral("VCREDPRES_W54=0.00"), QStringLiteral("VCREDPRESCONDSUS_W55=0.00"),
                     QStringLiteral("VNFTOT_W60=301.00"),
                     QStringLiteral("TPGUIA_ZF05=1"), QStringLiteral("UFGUIA_ZF06=SP"), QStringLiteral("NGUIA_ZF08=123"),
                     QStringLiteral("CNPJ_X04=11222333000181"), QStringLiteral("XNOME_X06=TRANSPORTES RAPIDOS LTDA"),
                     QStringLiteral("IE_X07=555666777888"), QStringLiteral("XENDER_X08=RUA DO PORTO 10"),
                     QStringLiteral("XMUN_X09=SANTOS"), QStringLiteral("UF_X10=SP"), QStringLiteral("VSERV_X12=50.00"),
                     QStringLiteral("VBCRET_X13=50.00"), QStringLiteral("PICMSRET_X14=12.0000"),
                     QStringLiteral("VICMSRET_X15=6.00"), QStringLiteral("CFOP_X16=5352"), QStringLiteral("CMUNFG_X17=3548500"),
                     QStringLiteral("PLACA_X19=ABC1D23"), QStringLiteral("UF_X20=SP"), QStringLiteral("RNTC_X21=12345678"),
                     QStringLiteral("PLACA_X23=XYZ9876"), QStringLiteral("UF_X24=SP"), QStringLiteral("QVOL_X27=10"),
                     QStringLiteral("ESP_X28=CAIXA"), QStringLiteral("PESOL_X31=250.000"), QStringLiteral("PESOB_X32=260.500"),
                     QStringLiteral("UFSAIDAPAIS_ZA02=SP"), QStringLiteral("XLOCEXPORTA_ZA03=PORTO DE SANTOS"),
                     QStringLiteral("CNPJ_ZD02=12345678000195"), QStringLiteral("XCONTATO_ZD04=SUPORTE FISCAL"),
                     QStringLiteral("EMAIL_ZD05=fiscal@empresa.com.br"), QStringLiteral("FONE_ZD06=1133334444")};
    l << QStringList{QStringLiteral("INCLUIRCOBRANCA"), QStringLiteral("NFAT_Y03=1234"),
                     QStringLiteral("VORIG_Y04=%1").arg(n * vItem, 0, 'f', 2), QStringLiteral("VDESC_Y05=0.00"),
                     QStringLiteral("VLIQ_Y06=%1").arg(n * vItem, 0, 'f', 2), QStringLiteral("SALVARCOBRANCA")};
    for (int p = 1; p <= 2; ++p)
      l << QStringList{QStringLiteral("INCLUIRCOBRANCA"), QStringLiteral("NDUP_Y08=%1").arg(p, 3, 10, QLatin1Char('0')),
                       QStringLiteral("DVENC_Y09=2026-0%1-15").arg(p),
                       QStringLiteral("VDUP_Y10=%1").arg(n * vItem / 2, 0, 'f', 2), QStringLiteral("SALVARCOBRANCA")};
    l << QStringList{QStringLiteral("INCLUIRPARTE=OBSCONT"), QStringLiteral("XCAMPO_Z05=Filial"),
                     QStringLiteral("XTEXTO_Z06=MATRIZ SAO PAULO"), QStringLiteral("SALVARPARTE=OBSCONT"),
                     QStringLiteral("INCLUIRPARTE=AUTXML"), QStringLiteral("CNPJ_GA02=11222333000181"),
                     QStringLiteral("SALVARPARTE=AUTXML"), QStringLiteral("INCLUIRPARTE=AUTXML"),
                     QStringLiteral("CPF_GA03=12345678909"), QStringLiteral("SALVARPARTE=AUTXML")};
  }
  const QStringList tags = o.tagsIcms.isEmpty() ? TagsIcmsExemplo(o.simples) : o.tagsIcms;
  for (int i = 1; i <= n; ++i) {
    const QString tag = tags[(i - 1) % tags.size()];
    l << QStringLiteral("INCLUIRITEM") << QStringLiteral("NITEM_H02=%1").arg(i)
      << QStringLiteral("CPROD_I02=PRD%1").arg(i, 5, 10, QLatin1Char('0')) << QStringLiteral("CEAN_I03=SEM GTIN")
      << QStringLiteral("XPROD_I04=PRODUTO DE DEMONSTRACAO %1 - CAIXA COM 12").arg(i) << QStringLiteral("NCM_I05=02013000")
      << QStringLiteral("CFOP_I08=5102") << QStringLiteral("UCOM_I09=KG") << QStringLiteral("QCOM_I10=10.0000")
      << QStringLiteral("VUNCOM_I10A=10.0000000000") << QStringLiteral("VPROD_I11=100.00")
      << QStringLiteral("CEANTRIB_I12=SEM GTIN") << QStringLiteral("UTRIB_I13=KG") << QStringLiteral("QTRIB_I14=10.0000")
      << QStringLiteral("VUNTRIB_I14A=10.0000000000") << QStringLiteral("INDTOT_I17B=1")
      << QStringLiteral("XPED_I60=4455") << QStringLiteral("NITEMPED_I61=%1").arg(i)
      << QStringLiteral("VTOTTRIB_M02=0.00") << QStringLiteral("ORIG_N11=0");
    if (tag.size() == 3) l << QStringLiteral("CSOSN_N12A=%1").arg(tag);
    else l << QStringLiteral("CST_N12=%1").arg(tag);
    l << camposIcms().at(tag);
    l << QStringLiteral("CENQ_O06=999") << QStringLiteral("CST_O09=99") << QStringLiteral("VBC_O10=0.00")
      << QStringLiteral("PIPI_O13=0.0000") << QStringLiteral("VIPI_O14=0.00") << QStringLiteral("CST_Q06=01")
      << QStringLiteral("VBC_Q07=100.00") << QStringLiteral("PPIS_Q08=1.6500") << QStringLiteral("VPIS_Q09=1.65")
      << QStringLiteral("CST_S06=01") << QStringLiteral("VBC_S07=100.00") << QStringLiteral("PCOFINS_S08=7.6000")
      << QStringLiteral("VCOFINS_S11=7.60") << QStringLiteral("INFADPROD_V01=LOTE %1").arg(i);
    if (o.todosOsGrupos && i == 1) {
      l << QStringList{
          QStringLiteral("VBC_P02=100.00"), QStringLiteral("VDESPADU_P03=0.00"), QStringLiteral("VII_P04=0.00"),
          QStringLiteral("VIOF_P05=0.00"), QStringLiteral("VBCUFDEST_NA03=100.00"), QStringLiteral("PICMSUFDEST_NA07=18.0000"),
          QStringLiteral("PICMSINTER_NA09=12.00"), QStringLiteral("PICMSINTERPART_NA11=100.0000"),
          QStringLiteral("VICMSUFDEST_NA15=6.00"), QStringLiteral("VICMSUFREMET_NA17=0.00"),
          QStringLiteral("PDEVOL_UA02=100.00"), QStringLiteral("VIPIDEVOL_UA04=0.00"),
          QStringLiteral("CPRODANP_LA02=810101001"), QStringLiteral("DESCANP_LA03=ETANOL HIDRATADO COMUM"),
          QStringLiteral("UFCONS_LA06=SP"), QStringLiteral("CST_UB13=000"), QStringLiteral("CCLASSTRIB_UB14=000001"),
          QStringLiteral("VBC_UB16=100.00"), QStringLiteral("PIBSUF_UB18=0.1000"), QStringLiteral("VIBSUF_UB35=0.10"),
          QStringLiteral("PIBSMUN_UB37=0.0000"), QStringLiteral("VIBSMUN_UB54=0.00"), QStringLiteral("VIBS_UB54A=0.10"),
          QStringLiteral("PCBS_UB56=0.9000"),
          QStringLiteral("VCBS_UB67=0.90"), QStringLiteral("VITEM_VB01=100.00"),
          QStringLiteral("CHAVEACESSO_VC02=%1").arg(chave), QStringLiteral("NITEM_VC03=1"),
          QStringLiteral("INCLUIRPARTE=DI"), QStringLiteral("NDI_I19=2412345678"), QStringLiteral("DDI_I20=2025-11-20"),
          QStringLiteral("XLOCDESEMB_I21=PORTO DE SANTOS"), QStringLiteral("UFDESEMB_I22=SP"),
          QStringLiteral("DDESEMB_I23=2025-11-25"), QStringLiteral("TPVIATRANSP_I23A=1"), QStringLiteral("VAFRMM_I23B=10.00"),
          QStringLiteral("TPINTERMEDIO_I23C=1"), QStringLiteral("CEXPORTADOR_I24=EXP001"), QStringLiteral("INCLUIRPARTE=ADI"),
          QStringLiteral("NADICAO_I26=1"), QStringLiteral("NSEQADIC_I27=1"), QStringLiteral("CFABRICANTE_I28=FAB01"),
          QStringLiteral("SALVARPARTE=ADI"), QStringLiteral("INCLUIRPARTE=ADI"), QStringLiteral("NADICAO_I26=1"),
          QStringLiteral("NSEQADIC_I27=2"), QStringLiteral("CFABRICANTE_I28=FAB02"), QStringLiteral("VDESCDI_I29=5.00"),
          QStringLiteral("SALVARPARTE=ADI"), QStringLiteral("SALVARPARTE=DI"), QStringLiteral("INCLUIRPARTE=I05G"),
          QStringLiteral("CCREDPRESUMIDO_I05H=SP000001"), QStringLiteral("PCREDPRESUMIDO_I05I=2.0000"),
          QStringLiteral("VCREDPRESUMIDO_I05J=2.00"), QStringLiteral("SALVARPARTE=I05G"),
          QStringLiteral("INCLUIRPARTE=detExport"), QStringLiteral("nDraw_I51=20250000012"),
          QStringLiteral("INCLUIRPARTE=ExportInd"), QStringLiteral("NRE_I53=123456789012"),
          QStringLiteral("CHNFE_I54=%1").arg(chave), QStringLiteral("QEXPORT_I55=10.0000"),
          QStringLiteral("SALVARPARTE=ExportInd"), QStringLiteral("SALVARPARTE=detExport"),
          QStringLiteral("INCLUIRPARTE=LA18"), QStringLiteral("INDIMPORT_LA19=0"), QStringLiteral("CUFORIG_LA20=35"),
          QStringLiteral("PORIG_LA21=60.0000"), QStringLiteral("SALVARPARTE=LA18"), QStringLiteral("INCLUIRPARTE=LA18"),
          QStringLiteral("INDIMPORT_LA19=1"), QStringLiteral("CUFORIG_LA20=41"), QStringLiteral("PORIG_LA21=40.0000"),
          QStringLiteral("SALVARPARTE=LA18"), QStringLiteral("INCLUIRPARTE=I80"), QStringLiteral("NLOTE_I81=L2025-11"),
          QStringLiteral("QLOTE_I82=10.000"), QStringLiteral("DFAB_I83=2025-11-01"), QStringLiteral("DVAL_I84=2026-11-01"),
          QStringLiteral("SALVARPARTE=I80")};
    }
    l << QStringLiteral("SALVARITEM");
  }
  if (o.todosOsGrupos) {
    l << QStringList{QStringLiteral("INCLUIRPARTE=Nref"), QStringLiteral("REFNFE_BA02=%1").arg(chave),
                     QStringLiteral("SALVARPARTE=Nref"), QStringLiteral("INCLUIRPARTE=Nref"), QStringLiteral("CUF_BA04=35"),
                     QStringLiteral("AAMM_BA05=2511"), QStringLiteral("CNPJ_BA06=98765432000198"),
                     QStringLiteral("MOD_BA07=01"), QStringLiteral("SERIE_BA08=1"), QStringLiteral("NNF_BA09=77"),
                     QStringLiteral("SALVARPARTE=Nref"), QStringLiteral("INCLUIRPARTE=Nref"), QStringLiteral("CUF_BA11=35"),
                     QStringLiteral("AAMM_BA12=2511"), QStringLiteral("CPF_BA14=12345678909"),
                     QStringLiteral("IE_BA15=ISENTO"), QStringLiteral("MOD_BA16=04"), QStringLiteral("SERIE_BA17=0"),
                     QStringLiteral("NNF_BA18=15"), QStringLiteral("SALVARPARTE=Nref"), QStringLiteral("INCLUIRPARTE=Nref"),
                     QStringLiteral("MOD_BA21=2D"), QStringLiteral("NECF_BA22=001"), QStringLiteral("NCOO_BA23=004567"),
                     QStringLiteral("SALVARPARTE=Nref")};
  }
  l << QStringList{QStringLiteral("INCLUIRPARTE=YA"), QStringLiteral("TPAG_YA02=03"),
                   QStringLiteral("VPAG_YA03=%1").arg(n * vItem, 0, 'f', 2), QStringLiteral("TPINTEGRA_YA04A=1"),
                   QStringLiteral("CNPJ_YA05=01027058000191"), QStringLiteral("TBAND_YA06=01"),
                   QStringLiteral("CAUT_YA07=A1B2C3"), QStringLiteral("VTROCO_YA09=0.00"), QStringLiteral("SALVARPARTE=YA")};
  if (o.todosOsGrupos)
    l << QStringList{QStringLiteral("INCLUIRPARTE=YB"), QStringLiteral("CNPJ_YB02=11222333000181"),
                     QStringLiteral("IDCADINTTRAN_YB03=LOJA-DEMO"), QStringLiteral("SALVARPARTE=YB")};
  l << QStringLiteral("EmailDestinatario=compras@cliente.com.br") << QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : ") + o.nNF
    << QStringLiteral("AnexaPDF=1") << QStringLiteral("SALVAR");
  return l.join(QStringLiteral("\r\n"));
}

}  // namespace fakesefaz
