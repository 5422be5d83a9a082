Rails.application.routes.draw do
  get '/projects/:id', to: 'projects#show'
  post "/projects", to: 'projects#create'
end
