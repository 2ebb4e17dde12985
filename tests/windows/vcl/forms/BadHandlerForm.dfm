object BadHandlerForm: TBadHandlerForm
  object Button1: TButton
    OnClick = NoSuchHandler
  end
end
