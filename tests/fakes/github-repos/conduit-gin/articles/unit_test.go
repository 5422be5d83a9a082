package articles

import (
	"net/http"
	"net/http/httptest"
	"testing"

	"github.com/gin-gonic/gin"
)

func TestArticleList(t *testing.T) {
	r := gin.New()
	r.GET("/wrong_path/:param", ArticleList)
	w := httptest.NewRecorder()
	req, _ := http.NewRequest("GET", "/wrong_path/1", nil)
	r.ServeHTTP(w, req)
}
