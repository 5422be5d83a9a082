package handlers

import (
	"net/http"

	"github.com/go-chi/chi/v5"
	"github.com/labstack/echo/v4"
)

func Routes(r chi.Router, e *echo.Echo) {
	r.Get("/orders/{id}", getOrder)
	e.GET(`/orders`, listOrders)
	http.HandleFunc("/ping", ping)
}
